// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What a helper process that parses files from outside (pellarino-decoder, pellarino-metafile)
// does to itself before it reads any of them: its limits, the folders it may still read, and a
// seccomp allow-list of the calls it may make. Each program's own choice of these lives with
// the program (decoder/DecoderSandbox.cpp, converter/ConverterSandbox.cpp); the pieces, made
// once for both, are here.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLARINO_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELLARINO_SANITIZER
#endif
#endif

namespace pellarino {

struct TSandboxLimits {
    // Memory: no limit under the sanitizers, which reserve far more address space of their
    // own. It also bounds the threads a helper can start: each takes its stack (8 MiB, the C
    // library's default) out of it. (RLIMIT_NPROC would count every process of the user, the
    // game's desktop included, not the helper's threads.)
    long long AddressSpace = 0;
    // Processor time: past the soft limit SIGXCPU ends the process, past the hard one SIGKILL.
    long long CpuSoft = 0;
    long long CpuHard = 0;
    // The largest file (memfds included) it may make or grow.
    long long FileSize = 0;
    // It ends when the thread that started it ends.
    bool EndsWithParent = false;
};

// Sets the limits and forbids core dumps; false when one could not be set.
bool SetSandboxLimits(const TSandboxLimits& limits);

// Where the kernel has Landlock, no file can be opened, made, changed or removed from here on
// except for reading below the given folders (those that do not exist are left out). Where it
// has none, confined is false and nothing changes. False when it is there and failed.
// Landlock holds for the calling thread and the threads it starts afterwards only: call it
// while the process has no other thread (the converter does, before it reads its metafile).
bool ConfineFilesTo(const std::vector<std::string>& readable, bool& confined);

// A seccomp allow-list: every call not allowed fails with EPERM. Loaded for every thread of the
// process (threads already running included), and for good.
class TSyscallFilter {
public:
    TSyscallFilter();
    ~TSyscallFilter();
    TSyscallFilter(const TSyscallFilter&) = delete;
    TSyscallFilter& operator=(const TSyscallFilter&) = delete;

    void Allow(std::initializer_list<int> calls);
    // Allowed only when argument arg equals one of values.
    void AllowIfArgumentIs(int call, unsigned arg, std::initializer_list<unsigned long long> values);
    // Allowed only when each argument named equals its value.
    void AllowIfArgumentsAre(int call, std::initializer_list<std::pair<unsigned, unsigned long long>> arguments);
    // Allowed only when argument arg has every bit of mask that is set in bits, and none other
    // of mask.
    void AllowIfMasked(int call, unsigned arg, unsigned long long mask, unsigned long long bits);
    // What every helper's threads need of their own process and nothing of another's: abort()
    // signalling it, a thread's name, its processors. Under the sanitizers, what they ask and
    // set of the process (a new thread's attributes, its processors by its thread id among them)
    // and the pipe through which they try whether memory can be read.
    void AllowOwnProcess();
    // Fails with ENOSYS instead, so the C library falls back to a call the filter can read
    // (clone3 and openat2 keep their flags in structures it cannot).
    void Unsupported(std::initializer_list<int> calls);
    // False when a rule or the loading failed; the process must then not go on.
    bool Load();

private:
    struct TContext;
    std::unique_ptr<TContext> FContext;
    bool FOk = true;
};

} // namespace pellarino
