// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderSandbox.h"

#include "Limits.h"
#include "Sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <unistd.h>

namespace pellarino {

bool EnterDecoderSandbox()
{
    TSandboxLimits limits;
    limits.AddressSpace = kDecoderAddressSpace;
    limits.CpuSoft = limits.CpuHard = kDecoderHelperCpuSeconds;
    // The largest answer's pixels, in the memfd that carries them.
    limits.FileSize = kMaxPictureBytes;
    if (!SetSandboxLimits(limits))
        return false;

    // What the decoders were seen to call once the filter is in place (reading, writing and
    // seeking the descriptors they were given, memory, threads and their futexes, the task's
    // processor time, memfds and their seals, the socket's sendmsg and recvmsg), and the few
    // calls the C library and the sanitizers make on their paths of errors and waiting.
    // Everything else fails with EPERM: no file is opened, made, changed or removed by name, no
    // socket made or reached, no other program run, no other process made (a clone without
    // CLONE_THREAD), signalled or traced.
    TSyscallFilter filter;
    filter.Allow({
        // descriptors given: the picture file, the socket, the memfds
        SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(write), SCMP_SYS(pwrite64),
        SCMP_SYS(writev), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(dup), SCMP_SYS(dup3),
        SCMP_SYS(ftruncate), SCMP_SYS(memfd_create), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg), SCMP_SYS(eventfd2), SCMP_SYS(poll),
        SCMP_SYS(ppoll),
        // memory
        SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
        SCMP_SYS(mincore), SCMP_SYS(membarrier),
        // threads, waiting, time
        SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq), SCMP_SYS(set_tid_address),
        SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(sched_yield), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep),
        SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(exit), SCMP_SYS(exit_group),
        // signals (abort, the sanitizers' handlers)
        SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
        // what a task may know of and set for itself: its processor time and limits
        SCMP_SYS(getrusage), SCMP_SYS(getrlimit), SCMP_SYS(sysinfo), SCMP_SYS(getrandom), SCMP_SYS(uname),
    });
    // Descriptors: their flags and seals only. Not F_SETFL, F_SETOWN or F_SETSIG: with O_ASYNC
    // on the socket they would have the kernel signal any process of the user.
    filter.AllowIfArgumentIs(SCMP_SYS(fcntl), 1, {F_GETFD, F_SETFD, F_GETFL, F_ADD_SEALS, F_GET_SEALS, F_DUPFD_CLOEXEC});
    // A status of an open descriptor only (glibc's fstat), never of a name.
    filter.AllowIfMasked(SCMP_SYS(newfstatat), 3, AT_EMPTY_PATH, AT_EMPTY_PATH);
    filter.AllowIfMasked(SCMP_SYS(statx), 2, AT_EMPTY_PATH, AT_EMPTY_PATH);
    // Threads, not processes; the limits, processors and signals of this process only.
    filter.AllowIfMasked(SCMP_SYS(clone), 0, CLONE_THREAD, CLONE_THREAD);
    filter.AllowIfArgumentIs(SCMP_SYS(prlimit64), 0, {0});
    // abort(), a thread's name (dav1d names its workers), the processors of this process.
    filter.AllowOwnProcess();
    filter.Unsupported({SCMP_SYS(clone3), SCMP_SYS(openat2)});
    return filter.Load();
}

} // namespace pellarino
