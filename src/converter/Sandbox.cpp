// SPDX-License-Identifier: GPL-2.0-or-later
#include "Sandbox.h"

#include <cerrno>
#include <utility>
#include <csignal>
#include <fcntl.h>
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

} // namespace

bool EnterSandbox(long long addressSpace, int cpuSeconds)
{
    // A converter left behind by a game that died ends with it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
#ifndef PELLARINO_SANITIZER
    if (!Limit(RLIMIT_AS, static_cast<rlim_t>(addressSpace), static_cast<rlim_t>(addressSpace)))
        return false;
#else
    (void)addressSpace;
#endif
    // Past the soft limit SIGXCPU ends the process, past the hard one SIGKILL.
    if (!Limit(RLIMIT_CPU, static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1))
        return false;
    if (!Limit(RLIMIT_FSIZE, 0, 0) || !Limit(RLIMIT_CORE, 0, 0))
        return false;
    return InstallFilter();
}

} // namespace pellarino
