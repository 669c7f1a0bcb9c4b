// SPDX-License-Identifier: GPL-2.0-or-later
#include "Pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace pellarino {

// Pauses on the UI thread: StepUntil handles pending events, then waits in a nested event loop
// that a kStepMs timer or done() ends, with Wake asking again.
void TPause::Step()
{
    StepUntil([] { return false; });
}

void TPause::StepUntil(const std::function<bool()>& done)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (done())
        return;
    QEventLoop wait;
    QTimer::singleShot(kStepMs, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    // Refers to locals of this call, so the outer step's check must be put back after the wait.
    std::function<void()> outer = std::exchange(FWake, [&wait, &done] {
        if (done())
            wait.quit();
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    FWake = std::move(outer);
}

void TPause::Wake()
{
    // A copy: the check may run a nested step.
    if (auto wake = FWake)
        wake();
}

} // namespace pellarino
