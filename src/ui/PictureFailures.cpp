// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFailures.h"

#include "Text.h"

namespace pellarino {

TPictureFailures::TPictureFailures(std::function<bool()> busy, TShow show) : FBusy(std::move(busy)), FShow(std::move(show))
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    FTimer.callOnTimeout([this] { Show(); });
}

void TPictureFailures::Add(const std::string& message, int count)
{
    if (FCount == 0)
        FFirst = message;
    FCount += count;
    Settled();
}

void TPictureFailures::Settled()
{
    if (FCount > 0 && !FShowing)
        FTimer.start();
}

void TPictureFailures::Show()
{
    // Decodings still under way may fail too: their end calls Settled again.
    if (FCount == 0 || FShowing || FBusy())
        return;
    const std::string message = Message(FFirst, FCount);
    FCount = 0;
    FFirst.clear();
    FShowing = true;
    // The box runs an event loop of its own; what fails meanwhile waits for it to close.
    FShow(message);
    FShowing = false;
    Settled();
}

std::string TPictureFailures::Message(const std::string& first, int count)
{
    if (count <= 1)
        return first;
    return FormatMessage("%d Bilder lassen sich nicht zeigen, ihre Karten bleiben verdeckt. Das erste: ", count) +
           WithFullStop(first);
}

} // namespace pellarino
