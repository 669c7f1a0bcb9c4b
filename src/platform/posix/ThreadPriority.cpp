// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pellarino {

void RunThisThreadAtLowestPriority()
{
    // On Linux the nice value belongs to the thread, named by its thread id. A failure leaves
    // the thread as it was, which costs speed, not correctness.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

} // namespace pellarino
