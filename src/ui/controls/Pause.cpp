// SPDX-License-Identifier: GPL-2.0-or-later
#include "Pause.h"

#include <QCoreApplication>
#include <QThread>

namespace pellarino {

void TPause::Step()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(500);
}

} // namespace pellarino
