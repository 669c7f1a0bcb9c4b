// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileRunner.h"

#include "SafeFile.h"
#include "SandboxedChild.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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
    TChildStart start;
    start.Path = path;
    start.Arguments = arguments;
    start.Input = input.Get();
    start.Output = writing.Get();
    const pid_t pid = StartSandboxedChild(start);
    if (pid < 0) {
        if (::access(path.c_str(), X_OK) != 0)
            failure = TConvertResult::NoConverter;
        return nullptr;
    }
    // The converter holds its own copies; the output ends when it closes its end.
    return std::make_unique<TPosixConverter>(pid, reading.Release());
}

} // namespace pellarino
