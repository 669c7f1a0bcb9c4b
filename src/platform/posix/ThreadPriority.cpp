// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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
    // On Linux the nice value belongs to the thread, named by its thread id. A failure leaves
    // the thread as it was, which costs speed, not correctness.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

} // namespace pellarino
