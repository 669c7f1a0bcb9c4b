// SPDX-License-Identifier: GPL-2.0-or-later
#include "Pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace pellarino {

void TPause::Step()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QEventLoop wait;
    QTimer::singleShot(kStepMs, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace pellarino
