// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// When the program dies by a signal of its own fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT),
// a short German line, the signal and a backtrace go to standard error, and the signal then
// takes its default course (a core file where the system keeps them). The handler only writes:
// the backtrace machinery is loaded beforehand, and it runs on a stack of its own, so an
// overflowed stack is reported too. Not in the sanitizer builds, whose own reports say more.
void InstallCrashReport();

} // namespace pellarino
