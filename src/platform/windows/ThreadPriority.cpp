// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThreadPriority.h"

#include <windows.h>

namespace pellarino {

namespace {
thread_local bool tLowest = false;
} // namespace

bool ThisThreadRunsAtLowestPriority()
{
    return tLowest;
}

void RunThisThreadAtLowestPriority()
{
    tLowest = true;
    // A failure leaves the thread as it was, which costs speed, not correctness.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

} // namespace pellarino
