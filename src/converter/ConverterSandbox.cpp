// SPDX-License-Identifier: GPL-2.0-or-later
#include "ConverterSandbox.h"

#include "Limits.h"
#include "Sandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <unistd.h>

namespace pellarino {

bool EnterConverterSandbox(bool* filesConfined)
{
    TSandboxLimits limits;
    limits.AddressSpace = kMetafileChildAddressSpace;
    limits.CpuSoft = kMetafileCpuSeconds;
    limits.CpuHard = kMetafileCpuSeconds + 1;
    limits.FileSize = 0;
    // A converter left behind by a game that died ends with it.
    limits.EndsWithParent = true;
    if (!SetSandboxLimits(limits))
        return false;

    // What drawing may need, read when it first does: the system's programs and libraries (Qt's
    // image readers and the libraries they use), the fonts libwmf draws text with (the Type 1
    // fonts of fonts-urw-base35, found through its own font map and Ghostscript's) and those Qt
    // draws it with (found through fontconfig and its caches). No folder of the user's.
    bool confined = false;
    if (!ConfineFilesTo({"/usr", "/var/lib/ghostscript", "/etc/fonts", "/var/cache/fontconfig"}, confined))
        return false;
    if (filesConfined)
        *filesConfined = confined;

    // What libwmf, libemf2svg and Qt were seen to call once the filter is in place: the
    // metafile read from standard input and the answer written to standard output, fonts and
    // image readers found, opened and mapped, memory; and the C library's calls on its paths of
    // errors. Everything else fails with EPERM.
    TSyscallFilter filter;
    filter.Allow({
        SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek),
        SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access), SCMP_SYS(faccessat),
        // fontconfig's folders and caches, Qt's plugin folders
        SCMP_SYS(getdents64), SCMP_SYS(fstatfs), SCMP_SYS(statfs), SCMP_SYS(readlink),
        SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
        SCMP_SYS(futex), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom),
        SCMP_SYS(sysinfo), SCMP_SYS(uname), SCMP_SYS(exit), SCMP_SYS(exit_group),
        SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
    });
    // Files are opened for reading only: no write access, no creating, no truncating (a file
    // made unnamed, O_TMPFILE, needs write access too); with Landlock, none of the user's.
    filter.AllowIfMasked(SCMP_SYS(openat), 2, O_ACCMODE | O_CREAT | O_TRUNC, O_RDONLY);
    filter.AllowIfMasked(SCMP_SYS(open), 1, O_ACCMODE | O_CREAT | O_TRUNC, O_RDONLY);
    filter.AllowIfArgumentIs(SCMP_SYS(fcntl), 1, {F_GETFD, F_SETFD, F_GETFL});
    // Threads, not processes: Qt scales and converts a large picture on several. Their number
    // is bounded by the address space their stacks take.
    filter.AllowIfMasked(SCMP_SYS(clone), 0, CLONE_THREAD, CLONE_THREAD);
    filter.Allow({SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield), SCMP_SYS(nanosleep),
                  SCMP_SYS(clock_nanosleep), SCMP_SYS(membarrier),
                  // each Qt thread's event dispatcher wakes through one
                  SCMP_SYS(eventfd2), SCMP_SYS(poll), SCMP_SYS(ppoll)});
    // Its own limits, read (the C library's getrlimit), never set.
    filter.AllowIfArgumentsAre(SCMP_SYS(prlimit64), {{0, 0}, {2, 0}});
    // abort(), a thread's name, the processors of this process.
    filter.AllowOwnProcess();
    filter.Unsupported({SCMP_SYS(openat2), SCMP_SYS(clone3)});
    return filter.Load();
}

} // namespace pellarino
