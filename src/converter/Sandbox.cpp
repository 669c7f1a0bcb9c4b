// SPDX-License-Identifier: GPL-2.0-or-later
#include "Sandbox.h"

#include <cerrno>
#include <utility>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLARINO_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELLARINO_SANITIZER
#endif
#endif

namespace pellarino {

namespace {

bool Limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

// The sanitizers reserve far more address space of their own: under them there is no limit.
bool LimitAddressSpace(long long bytes)
{
#ifndef PELLARINO_SANITIZER
    return Limit(RLIMIT_AS, static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes));
#else
    (void)bytes;
    return true;
#endif
}

bool InstallFilter()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    const auto refused = SCMP_ACT_ERRNO(EPERM);
    bool ok = true;
    auto rule = [&](int call, unsigned count, const scmp_arg_cmp* args) {
        ok = ok && seccomp_rule_add_array(filter, refused, call, count, args) == 0;
    };
    // No network, and no other program.
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(creat)})
        rule(call, 0, nullptr);
    // Files are opened for reading only: no write access, no creating, no truncating.
    for (const auto& [call, flagsArg] : {std::pair{SCMP_SYS(open), 1u}, std::pair{SCMP_SYS(openat), 2u}}) {
        const scmp_arg_cmp writing[] = {
            {flagsArg, SCMP_CMP_MASKED_EQ, O_ACCMODE, O_WRONLY},
            {flagsArg, SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDWR},
            {flagsArg, SCMP_CMP_MASKED_EQ, O_CREAT, O_CREAT},
            {flagsArg, SCMP_CMP_MASKED_EQ, O_TRUNC, O_TRUNC},
        };
        for (const auto& flags : writing)
            rule(call, 1, &flags);
    }
    // Its flags lie in a structure the filter cannot read; the C library falls back to openat.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0;
    // Also sets no_new_privs, which a filter needs without privileges.
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

// An allow-list: what the decoders were seen to call once the filter is in place (reading,
// writing and seeking the descriptors they were given, memory, threads and their futexes, the
// task's processor time, memfds and their seals, the socket's sendmsg and recvmsg), and the few
// calls the C library and the sanitizers make on their paths of errors and waiting. Everything
// else fails with EPERM: no file is opened, made, changed or removed by name, no socket made or
// reached, no other program run, no other process made (a clone without CLONE_THREAD) or traced.
bool InstallDecoderFilter()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return false;
    bool ok = true;
    const auto allow = [&](int call) { ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; };
    for (const int call : {
             // descriptors given: the picture file, the socket, the memfds
             SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(write), SCMP_SYS(pwrite64),
             SCMP_SYS(writev), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(fcntl), SCMP_SYS(dup),
             SCMP_SYS(dup3), SCMP_SYS(ftruncate), SCMP_SYS(memfd_create), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg),
             SCMP_SYS(eventfd2), SCMP_SYS(poll), SCMP_SYS(ppoll),
             // memory
             SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
             SCMP_SYS(mincore), SCMP_SYS(membarrier),
             // threads, waiting, time
             SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq), SCMP_SYS(set_tid_address),
             SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(sched_getaffinity), SCMP_SYS(sched_yield), SCMP_SYS(nanosleep),
             SCMP_SYS(clock_nanosleep), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
             SCMP_SYS(exit), SCMP_SYS(exit_group),
             // signals (abort, the sanitizers' handlers)
             SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
             // what a task may know of and set for itself: its processor time and limits, its name
             SCMP_SYS(getrusage), SCMP_SYS(getrlimit), SCMP_SYS(prctl), SCMP_SYS(sysinfo), SCMP_SYS(getrandom),
             SCMP_SYS(uname)})
        allow(call);
#ifdef PELLARINO_SANITIZER
    // The sanitizers try whether memory can be read by writing it into a pipe.
    allow(SCMP_SYS(pipe));
    allow(SCMP_SYS(pipe2));
#endif
    const auto allowIf = [&](int call, scmp_arg_cmp compare) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, compare) == 0;
    };
    // A status of an open descriptor only (glibc's fstat), never of a name.
    allowIf(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    allowIf(SCMP_SYS(statx), SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    // Threads, not processes; limits and signals of this process only.
    allowIf(SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    allowIf(SCMP_SYS(prlimit64), SCMP_A0(SCMP_CMP_EQ, 0));
    allowIf(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
    // Arguments in structures the filter cannot read: the C library falls back to the plain calls.
    for (const int call : {SCMP_SYS(clone3), SCMP_SYS(openat2)})
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace

bool EnterDecoderSandbox(long long addressSpace)
{
    if (!LimitAddressSpace(addressSpace))
        return false;
    // No limit on the size of files: the pixels go out in a memfd, and no file can be opened
    // to write to.
    if (!Limit(RLIMIT_CPU, 3600, 3600) || !Limit(RLIMIT_CORE, 0, 0))
        return false;
    return InstallDecoderFilter();
}

bool EnterSandbox(long long addressSpace, int cpuSeconds)
{
    // A converter left behind by a game that died ends with it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    if (!LimitAddressSpace(addressSpace))
        return false;
    // Past the soft limit SIGXCPU ends the process, past the hard one SIGKILL.
    if (!Limit(RLIMIT_CPU, static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1))
        return false;
    if (!Limit(RLIMIT_FSIZE, 0, 0) || !Limit(RLIMIT_CORE, 0, 0))
        return false;
    return InstallFilter();
}

} // namespace pellarino
