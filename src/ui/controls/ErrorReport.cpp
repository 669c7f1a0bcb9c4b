// SPDX-License-Identifier: GPL-2.0-or-later
#include "ErrorReport.h"

#include "MessageBoxes.h"
#include "Text.h"

#include <QString>

namespace pellarino {

// Ends a failure in an error box: RunHandler catches a std::exception and gives it to
// ShowException, while anything else thrown goes on to the caller.
void ShowException(const std::exception& error)
{
    MessageBoxes().Error(QString::fromStdString(WithFullStop(error.what())));
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

} // namespace pellarino
