// SPDX-License-Identifier: GPL-2.0-or-later
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace pellarino;

namespace {

// Raises real signals in the test process and checks that a watch object hands them on through the
// event loop, and that the default action is back once the watch is destroyed. Each raise happens
// while a watch is alive, because SIGTERM, SIGINT or SIGHUP would otherwise end the test program.
std::vector<int> ReceivedAfter(int signal)
{
    TTerminationSignals watched;
    std::vector<int> received;
    QObject::connect(&watched, &TTerminationSignals::Received, [&](int number) { received.push_back(number); });
    // Nothing is delivered in the handler itself, only by the event loop.
    std::raise(signal);
    EXPECT_TRUE(received.empty());
    // Five seconds bound the wait: a signal that gets lost gives an empty vector, which fails the
    // caller's comparison instead of hanging the run.
    const QDeadlineTimer deadline(5000);
    while (received.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return received;
}

} // namespace

TEST(TerminationSignalsTest, EachSignalArrivesOnceThroughTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(ReceivedAfter(signal), std::vector<int>{signal});
    }
}

TEST(TerminationSignalsTest, TheDefaultActionIsBackWhenTheWatchEnds)
{
    {
        TTerminationSignals watched;
    }
    struct sigaction now {};
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

TEST(TerminationSignalsTest, ASecondSignalWhileTheFirstIsAnsweredEndsTheProgram)
{
    // Runs in a child process. Reaching _Exit(0) would count as a normal exit and fail the test.
    EXPECT_EXIT(
        {
            TTerminationSignals watched;
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}
