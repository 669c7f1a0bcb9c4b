// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileRunner.h"

#include "SafeFile.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments, int input, int output)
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
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A minimal environment: the converter reads nothing of the user's (but where Qt finds
    // its plugins, which it draws with).
    std::vector<std::string> kept{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    if (const char* plugins = ::getenv("QT_PLUGIN_PATH"))
        kept.push_back(std::string("QT_PLUGIN_PATH=") + plugins);
    std::vector<char*> envp;
    for (std::string& entry : kept)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits up to waitMs for a descriptor to become readable: 1 when it did, 0 when the time ran
// out, -1 on a failure.
int WaitReadable(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    return ready < 0 && errno == EINTR ? 0 : ready;
}

class TPosixConverter final : public IConverterProcess {
public:
    TPosixConverter(pid_t pid, int output)
        : FPid(pid), FOutput(output),
          // Readable once the process has ended: its end is waited for like its output.
          FEnd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))
    {
    }
    ~TPosixConverter() override { Kill(); }

    TRead Read(std::string& out, int waitMs) override
    {
        const int ready = WaitReadable(FOutput.Get(), waitMs);
        if (ready <= 0)
            return ready == 0 ? TRead::Nothing : TRead::Failed;
        char buffer[65536];
        const auto n = ::read(FOutput.Get(), buffer, sizeof buffer);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? TRead::Nothing : TRead::Failed;
        if (n == 0)
            return TRead::End;
        out.append(buffer, static_cast<std::size_t>(n));
        return TRead::Data;
    }

    bool Ended(int waitMs) override
    {
        if (FEnd.Get() >= 0) {
            WaitReadable(FEnd.Get(), waitMs);
            return Reaped(WNOHANG) && FExitedWell;
        }
        // A kernel without process descriptors (before Linux 5.3): looked at every few
        // milliseconds until the time is up.
        for (int waited = 0;; waited += 5) {
            if (Reaped(WNOHANG) || waited >= waitMs)
                return FExitedWell;
            ::usleep(5000);
        }
    }

    void Kill() override
    {
        if (FPid < 0)
            return;
        ::kill(FPid, SIGKILL);
        Reaped(0);
    }

private:
    // Collects the converter's status once it has ended (flags 0: waits for that); true once
    // it has.
    bool Reaped(int flags)
    {
        if (FPid < 0)
            return true;
        int status = 0;
        pid_t got;
        do
            got = ::waitpid(FPid, &status, flags);
        while (got < 0 && errno == EINTR);
        if (got == 0)
            return false;
        FExitedWell = got == FPid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        FPid = -1;
        return true;
    }

    pid_t FPid;
    TFd FOutput;
    TFd FEnd;
    bool FExitedWell = false;
};

} // namespace

std::unique_ptr<IConverterProcess> StartConverter(const std::string& path, const std::vector<std::string>& arguments,
                                                  const std::string& bytes, TConvertResult& failure)
{
    failure = TConvertResult::Failed;
    TFd input(InputFile(bytes));
    int fds[2];
    if (input.Get() < 0 || ::pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    TFd reading(fds[0]);
    TFd writing(fds[1]);
    const pid_t pid = Spawn(path, arguments, input.Get(), writing.Get());
    if (pid < 0) {
        if (::access(path.c_str(), X_OK) != 0)
            failure = TConvertResult::NoConverter;
        return nullptr;
    }
    // The converter holds its own copies; the output ends when it closes its end.
    return std::make_unique<TPosixConverter>(pid, reading.Release());
}

} // namespace pellarino
