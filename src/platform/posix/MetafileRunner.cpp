// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"

#include "Limits.h"
#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellarino {

const char* const kMetafileConverterName = "pellarino-metafile";

namespace {

// The metafile as the converter's standard input: a file in memory, written whole before the
// converter starts, so neither side waits for the other and no write can meet a closed pipe.
int InputFile(const std::string& bytes)
{
    TFd file(::memfd_create("pellarino-metafile", MFD_CLOEXEC));
    // Written at its start, so its offset stays there for the converter's reading.
    if (file.Get() < 0 || !WriteAll(file.Get(), bytes, 0))
        return -1;
    return file.Release();
}

// Starts the converter with the input as its standard input and the pipe's writing end as its
// standard output; standard error goes nowhere, and no other descriptor of the game reaches it
// (they are closed in the child, whichever thread opened them).
pid_t Spawn(const std::string& path, const char* kind, int input, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Every signal at its default and none blocked, whatever the game set for itself; a process
    // group of its own, so a Ctrl+C meant for the game does not take the picture with it.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(kind), nullptr};
    // A minimal environment: the converter reads nothing of the user's.
    char* const envp[] = {const_cast<char*>("LC_ALL=C"), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for the converter's end until the deadline, then kills it; whether it ended well.
bool Reap(pid_t pid, std::chrono::steady_clock::time_point deadline, bool kill)
{
    int status = 0;
    for (;;) {
        if (kill)
            ::kill(pid, SIGKILL);
        const pid_t got = ::waitpid(pid, &status, kill ? 0 : WNOHANG);
        if (got == pid)
            return !kill && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (got < 0 && errno != EINTR)
            return false;
        if (got == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                kill = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

} // namespace

TConvertResult RunMetafileConverter(const char* kind, const std::string& bytes, int timeoutMs, std::string& out,
                                    const std::atomic<bool>* cancel)
{
    out.clear();
    const std::string path = MetafileConverterPath();
    TFd input(InputFile(bytes));
    int fds[2];
    if (input.Get() < 0 || ::pipe2(fds, O_CLOEXEC) != 0)
        return TConvertResult::Failed;
    TFd reading(fds[0]);
    TFd writing(fds[1]);
    const pid_t pid = Spawn(path, kind, input.Get(), writing.Get());
    if (pid < 0)
        return ::access(path.c_str(), X_OK) == 0 ? TConvertResult::Failed : TConvertResult::NoConverter;
    writing.Reset();
    input.Reset();

    // Read in short slices, so a conversion no longer wanted is called off promptly.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    TConvertResult result = TConvertResult::Ok;
    char buffer[65536];
    for (;;) {
        if (cancel && *cancel) {
            result = TConvertResult::Cancelled;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result = TConvertResult::TimedOut;
            break;
        }
        pollfd p{reading.Get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
        if (ready < 0 && errno != EINTR) {
            result = TConvertResult::Failed;
            break;
        }
        if (ready <= 0)
            continue;
        const auto n = ::read(reading.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A drawing far beyond any picture the game would draw is not read to its end.
        if (out.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxPictureBytes)) {
            result = TConvertResult::Failed;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    const bool ended = Reap(pid, deadline, result != TConvertResult::Ok);
    if (result == TConvertResult::Ok && (!ended || out.empty()))
        result = std::chrono::steady_clock::now() >= deadline ? TConvertResult::TimedOut : TConvertResult::Failed;
    if (result != TConvertResult::Ok)
        out.clear();
    return result;
}

} // namespace pellarino
