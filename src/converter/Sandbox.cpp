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

// No file opened, made, changed or removed by name; no socket, no other program, no other
// process (a clone without CLONE_THREAD); no tracing. What the decoders need stays: reading,
// writing and seeking open descriptors, memory, threads, futexes, memfds and their seals, and
// the socket's sendmsg and recvmsg.
bool InstallDecoderFilter()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    bool ok = true;
    const auto refuse = [&](int call, int error) { ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0) == 0; };
    for (const int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(creat), SCMP_SYS(open_by_handle_at), SCMP_SYS(name_to_handle_at),
                           SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(rename), SCMP_SYS(renameat), SCMP_SYS(renameat2),
                           SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(rmdir), SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink),
                           SCMP_SYS(symlinkat), SCMP_SYS(chmod), SCMP_SYS(fchmodat), SCMP_SYS(chown), SCMP_SYS(lchown),
                           SCMP_SYS(fchownat), SCMP_SYS(truncate), SCMP_SYS(mknod), SCMP_SYS(mknodat), SCMP_SYS(chdir),
                           SCMP_SYS(chroot), SCMP_SYS(mount), SCMP_SYS(umount2), SCMP_SYS(socket), SCMP_SYS(socketpair),
                           SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4),
                           SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(ptrace),
                           SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)})
        refuse(call, EPERM);
    // Arguments in structures the filter cannot read: the C library falls back to the plain calls.
    refuse(SCMP_SYS(openat2), ENOSYS);
    refuse(SCMP_SYS(clone3), ENOSYS);
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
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
