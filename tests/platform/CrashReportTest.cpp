// SPDX-License-Identifier: GPL-2.0-or-later
#include "CrashReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace pellarino;

namespace {

// Kills a child process by one signal after another, with the crash report installed in that
// child, and checks its German line, its backtrace and that it died of that very signal.
[[gnu::noinline]] void Crash(int signal)
{
    // abort ends the process even if a handler returns; raise would come back.
    if (signal == SIGABRT)
        std::abort();
    std::raise(signal);
}

} // namespace

TEST(CrashReport, ADeathBySignalLeavesAGermanLineAndABacktraceAndKeepsItsSignal)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers report crashes themselves";
#endif
    // The lines are regular expressions, hence the escaped brackets and full stops.
    const struct {
        int Signal;
        const char* Line;
    } cases[] = {
        {SIGSEGV, "Pellarino ist abgestürzt \\(Signal 11, SEGV\\)\\. Aufrufkette:"},
        {SIGABRT, "Pellarino ist abgestürzt \\(Signal 6, ABRT\\)\\. Aufrufkette:"},
        {SIGBUS, "Pellarino ist abgestürzt \\(Signal 7, BUS\\)\\. Aufrufkette:"},
    };
    for (const auto& c : cases) {
        // The backtrace names this test program's frames.
        EXPECT_EXIT(
            {
                InstallCrashReport();
                Crash(c.Signal);
            },
            ::testing::KilledBySignal(c.Signal), std::string(c.Line) + "\n(.*\n)*.*platform_tests")
            << c.Signal;
    }
}
