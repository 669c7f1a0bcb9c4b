// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureSlot.h"

#include "DecodeQueue.h"
#include "ErrorReport.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

namespace pellarino {

// Keeps the old render on show until a new one is ready. Set and a changed fit mark it stale;
// Refresh then tries Take and, failing that, queues a decoding, whose result comes back through
// Decoded and is tried with Take again. A render counts only at exactly the target size.
void TPictureSlot::Set(TPictureRef picture)
{
    if (!picture)
        FShown.reset();
    FPicture = std::move(picture);
    FShownIsCurrent = false;
}

void TPictureSlot::SetFit(TPicture::TFit fit)
{
    if (fit == FFit)
        return;
    FFit = fit;
    FShownIsCurrent = false;
}

bool TPictureSlot::IsCurrent(QSize target) const
{
    // An empty slot counts as current, so Take returns before using a null FPicture and Refresh
    // requests nothing.
    return !FPicture || (FShownIsCurrent && FShown->size() == target);
}

bool TPictureSlot::Take(QSize target)
{
    if (IsCurrent(target))
        return true;
    // Taken at once: the render keeps its source alive.
    if (auto render = FPicture->RenderedFromSource(target, FFit)) {
        FShown = std::move(render);
        FShownIsCurrent = true;
        return true;
    }
    return false;
}

void TPictureSlot::Refresh(QSize target, TDecodeQueue& queue)
{
    if (!Take(target))
        queue.Request(FPicture, target);
}

bool TPictureSlot::IsFor(const TDecoded& result) const
{
    return FPicture && FPicture->Identity() == result.Identity;
}

TPictureSlot::TDecodedFor TPictureSlot::Decoded(const TDecoded& result, QSize target)
{
    if (!IsFor(result))
        return TDecodedFor::Other;
    if (result.Failure) {
        Set(nullptr);
        return TDecodedFor::Failed;
    }
    Take(target);
    return TDecodedFor::Taken;
}

void TPictureSlot::Draw(QPainter& painter, const QRect& place, const QColor& face) const
{
    if (!FShown || FShown->hasAlphaChannel())
        painter.fillRect(place, face);
    if (FShown)
        painter.drawImage(place, *FShown);
}

void TPictureSlot::ReportFailure(const TPictureFailure& failure)
{
    // Held by value, since the caller's failure may be gone when the event loop runs the lambda.
    const EPictureFailure copy(failure);
    QTimer::singleShot(0, qApp, [copy] { ShowException(copy); });
}

} // namespace pellarino
