// SPDX-License-Identifier: GPL-2.0-or-later
#include "Sandbox.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pellarino {

namespace {

// Lets a Linux process restrict itself through resource limits, Landlock and a seccomp filter. The
// three are independent, but the filter belongs last: once loaded, it refuses the calls the other
// two need unless they are allowed. A TSyscallFilter gathers rules one by one and remembers the
// first failure in FOk, so callers need to check only Load.
bool Limit(int resource, long long soft, long long hard)
{
    const rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
    return ::setrlimit(resource, &limit) == 0;
}

// What Landlock can refuse, by the version of it the kernel has: the rights of version 1, then
// linking across folders (2), truncating (3) and device controls (5).
unsigned long long HandledAccess(int abi)
{
    unsigned long long access = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                                LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                                LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                                LANDLOCK_ACCESS_FS_MAKE_SYM;
    // The kernel refuses a ruleset that names rights it does not know, so each is added only from
    // its version on: version 4 gets bits 13 and 14 but not 15.
    if (abi >= 2)
        access |= 1ULL << 13; // refer
    if (abi >= 3)
        access |= 1ULL << 14; // truncate
    if (abi >= 5)
        access |= 1ULL << 15; // ioctl on devices
    return access;
}

} // namespace

bool SetSandboxLimits(const TSandboxLimits& limits)
{
    if (limits.EndsWithParent && ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
#ifndef PELLARINO_SANITIZER
    if (!Limit(RLIMIT_AS, limits.AddressSpace, limits.AddressSpace))
        return false;
#endif
    // The first failure stops the rest, and limits set before it stay in force.
    return Limit(RLIMIT_CPU, limits.CpuSoft, limits.CpuHard) &&
           Limit(RLIMIT_FSIZE, limits.FileSize, limits.FileSize) && Limit(RLIMIT_CORE, 0, 0);
}

bool ConfineFilesTo(const std::vector<std::string>& readable, bool& confined)
{
    confined = false;
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    // ENOSYS means the kernel was built without Landlock, EOPNOTSUPP that it is switched off. Both
    // count as success with confined left false; another error is a failure.
    if (abi < 1)
        return errno == ENOSYS || errno == EOPNOTSUPP;
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = HandledAccess(static_cast<int>(abi));
    const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return false;
    bool ok = true;
    for (const std::string& folder : readable) {
        // O_PATH gives a reference to the folder without opening it for reading, which is all a
        // rule needs. A folder that cannot be opened gets no rule and so stays unreadable.
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        landlock_path_beneath_attr beneath{};
        // Every handled right not granted here is refused, so even below these folders nothing can
        // be written or executed.
        beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
        beneath.parent_fd = fd;
        ok = ok && ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
        ::close(fd);
    }
    // Without privileges the kernel accepts restrict_self only after no_new_privs is set, hence
    // the order. Files already open stay usable.
    ok = ok && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    confined = ok;
    return ok;
}

struct TSyscallFilter::TContext {
    scmp_filter_ctx Filter = nullptr;
};

TSyscallFilter::TSyscallFilter() : FContext(std::make_unique<TContext>())
{
    // The default action, for every call that no rule matches.
    FContext->Filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    // For every thread: a library may have started one before the filter.
    FOk = FContext->Filter && seccomp_attr_set(FContext->Filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
}

TSyscallFilter::~TSyscallFilter()
{
    if (FContext->Filter)
        seccomp_release(FContext->Filter);
}

// Once FOk is false no further rule is added, here and in the other methods, and Load refuses.
void TSyscallFilter::Allow(std::initializer_list<int> calls)
{
    for (const int call : calls)
        FOk = FOk && seccomp_rule_add(FContext->Filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

void TSyscallFilter::AllowIfArgumentIs(int call, unsigned arg, std::initializer_list<unsigned long long> values)
{
    // Each value becomes a rule of its own, and one matching rule is enough to allow the call.
    for (const unsigned long long value : values)
        FOk = FOk && seccomp_rule_add(FContext->Filter, SCMP_ACT_ALLOW, call, 1, scmp_arg_cmp{arg, SCMP_CMP_EQ, value, 0}) == 0;
}

void TSyscallFilter::AllowIfArgumentsAre(int call, std::initializer_list<std::pair<unsigned, unsigned long long>> arguments)
{
    std::vector<scmp_arg_cmp> compare;
    for (const auto& [arg, value] : arguments)
        compare.push_back(scmp_arg_cmp{arg, SCMP_CMP_EQ, value, 0});
    // All comparisons go into one rule, so they must hold together. An empty list would allow the
    // call whatever its arguments.
    FOk = FOk && seccomp_rule_add_array(FContext->Filter, SCMP_ACT_ALLOW, call, static_cast<unsigned>(compare.size()), compare.data()) == 0;
}

void TSyscallFilter::AllowIfMasked(int call, unsigned arg, unsigned long long mask, unsigned long long bits)
{
    // Tests (argument & mask) == bits. With mask 3 and bits 0, 0x80000 passes and 0x80001 does
    // not.
    FOk = FOk && seccomp_rule_add(FContext->Filter, SCMP_ACT_ALLOW, call, 1, scmp_arg_cmp{arg, SCMP_CMP_MASKED_EQ, mask, bits}) == 0;
}

void TSyscallFilter::AllowOwnProcess()
{
    // The process id is fixed into the rules here, so this must run in the process that will be
    // filtered, not in its parent before a fork.
    const auto self = static_cast<unsigned long long>(::getpid());
    AllowIfArgumentIs(SCMP_SYS(tgkill), 0, {self});
#ifdef PELLARINO_SANITIZER
    Allow({SCMP_SYS(prctl), SCMP_SYS(sched_getaffinity), SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(getrlimit)});
#else
    AllowIfArgumentIs(SCMP_SYS(prctl), 0, {PR_SET_NAME, PR_GET_NAME});
    // Process id 0 stands for the calling thread.
    AllowIfArgumentIs(SCMP_SYS(sched_getaffinity), 0, {0, self});
#endif
}

void TSyscallFilter::Unsupported(std::initializer_list<int> calls)
{
    for (const int call : calls)
        FOk = FOk && seccomp_rule_add(FContext->Filter, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
}

// False without loading anything when an earlier step failed.
bool TSyscallFilter::Load()
{
    // Loading also sets no_new_privs, which a filter needs without privileges.
    return FOk && seccomp_load(FContext->Filter) == 0;
}

} // namespace pellarino
