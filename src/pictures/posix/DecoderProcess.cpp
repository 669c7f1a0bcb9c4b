// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderProcess.h"

#include "DecoderSocket.h"
#include "FileSystem.h"
#include "Limits.h"
#include "PictureDecoding.h"
#include "SandboxedChild.h"
#include "SealedMemory.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pellarino {

// Starts a helper process that decodes pictures, exchanges messages with it over a socket pair,
// and turns an answer and the memory passed with it into a QImage. The process object owns the
// helper's pid, socket and pidfd; messages use the socket, while the pidfd lets a wait notice that
// the helper has ended. A descriptor that comes with an answer goes into TPassedPixels, and
// MappedPicture maps it for the picture. DecodeBytes gives bytes in memory a descriptor, so that
// they are decoded like an open file.
const char* const kDecoderHelperName = "pellarino-decoder";

std::string DefaultDecoderHelperPath()
{
    // Beside the game, as the metafile converter is.
    return ProgramFolder() + "/" + kDecoderHelperName;
}

// A helper process: started as every helper is (SandboxedChild.h), its end of a socket pair as
// descriptor 3. It sandboxes itself (EnterDecoderSandbox) before it reads its first task.
struct TDecoderProcess::TSystem {
    pid_t Pid = -1;
    int Socket = -1;
    int End = -1; // a pidfd: readable once the helper has ended
};

// A failed socket pair leaves Pid at -1, so Running() tells whether there is a helper to talk to.
TDecoderProcess::TDecoderProcess(const std::string& path) : FSystem(std::make_unique<TSystem>())
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    FSystem->Socket = pair[0];
    TChildStart start;
    start.Path = path;
    start.Channel = pair[1];
    // Our copy of the helper's end is closed right after the start, whether it worked or not: kept
    // open, it would hide the hang-up when the helper ends.
    FSystem->Pid = StartSandboxedChild(start);
    ::close(pair[1]);
    if (FSystem->Pid > 0)
        FSystem->End = static_cast<int>(::syscall(SYS_pidfd_open, FSystem->Pid, 0));
}

TDecoderProcess::~TDecoderProcess()
{
    End();
    if (FSystem->Socket >= 0)
        ::close(FSystem->Socket);
    if (FSystem->End >= 0)
        ::close(FSystem->End);
}

// Stays true when the helper has ended by itself, until End() resets Pid; Alive() is the one that
// looks.
bool TDecoderProcess::Running() const
{
    return FSystem->Pid > 0;
}

bool TDecoderProcess::Alive() const
{
    if (FSystem->Pid <= 0)
        return false;
    pollfd look[2] = {{FSystem->Socket, POLLIN, 0}, {FSystem->End, POLLIN, 0}};
    const int ready = ::poll(look, FSystem->End >= 0 ? 2 : 1, 0);
    // Anything at all: it ended, hung up, or said something nobody asked for.
    return ready == 0;
}

bool TDecoderProcess::Send(const std::string& message, int fd)
{
    return wire::Send(FSystem->Socket, message, fd, kDecoderDeadlineSeconds * 1000);
}

TDecoderProcess::TWait TDecoderProcess::Receive(std::string& message, TPassedPixels& pixels,
                                                std::chrono::steady_clock::time_point deadline,
                                                const std::atomic<bool>* cancel)
{
    const int socket = FSystem->Socket;
    const int end = FSystem->End;
    for (;;) {
        if (cancel && cancel->load())
            return TWait::Cancelled;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Less than a whole millisecond left counts as timed out, as the cast rounds down to 0.
        if (left <= 0)
            return TWait::TimedOut;
        pollfd wait[2] = {{socket, POLLIN, 0}, {end, POLLIN, 0}};
        // Cancelling is rare and not urgent: a look every 50 ms is enough.
        const int ready = ::poll(wait, end >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, cancel ? 50 : left)));
        if (ready < 0 && errno != EINTR)
            return TWait::Gone;
        if (ready <= 0)
            continue;
        // Looked at before any hang-up, so that an answer sent just before the helper ended is
        // still read.
        if (wait[0].revents & POLLIN) {
            int passed = -1;
            const bool got = wire::Receive(socket, sizeof(wire::TAnswer) + wire::kMaxText, message, passed);
            pixels.Handle = passed;
            return got ? TWait::Answer : TWait::Gone;
        }
        if (wait[0].revents || (end >= 0 && wait[1].revents))
            return TWait::Gone;
    }
}

// The pid is reset once the helper is reaped, so a second call does nothing and cannot hit a
// process that was given the same number later.
void TDecoderProcess::End()
{
    if (FSystem->Pid <= 0)
        return;
    ::kill(FSystem->Pid, SIGKILL);
    while (::waitpid(FSystem->Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    FSystem->Pid = -1;
}

// Closing the descriptor does not disturb a picture made from it: a mapping outlives its
// descriptor.
TPassedPixels::~TPassedPixels()
{
    if (Handle >= 0)
        ::close(static_cast<int>(Handle));
}

QImage MappedPicture(const wire::TAnswer& answer, TPassedPixels& passed)
{
    const int memfd = static_cast<int>(passed.Handle);
    const auto format = static_cast<QImage::Format>(answer.Format);
    if (memfd < 0 || !wire::SoundGeometry(answer))
        return QImage();
    const long long bytes = static_cast<long long>(answer.BytesPerLine) * answer.Height;
    const int seals = ::fcntl(memfd, F_GET_SEALS);
    struct stat st {};
    // The size must match exactly, for example 400 bytes per line and 50 lines need 20000 bytes:
    // reading a mapping past the end of a shorter file raises SIGBUS. The seals are checked before
    // the size, so that it cannot change afterwards.
    if (seals < 0 || (seals & kAllSeals) != kAllSeals || ::fstat(memfd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes)
        return QImage();
    void* pixels = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED, memfd, 0);
    if (pixels == MAP_FAILED)
        return QImage();
    struct TMapping {
        void* Pixels;
        std::size_t Bytes;
    };
    // Freed by the cleanup function below, which Qt calls when the last copy of the image sharing
    // these pixels is gone.
    auto* mapping = new TMapping{pixels, static_cast<std::size_t>(bytes)};
    // Read only: a change of the picture copies it first.
    return QImage(
        static_cast<const uchar*>(pixels), answer.Width, answer.Height, answer.BytesPerLine, format,
        [](void* info) {
            auto* mapped = static_cast<TMapping*>(info);
            ::munmap(mapped->Pixels, mapped->Bytes);
            delete mapped;
        },
        mapping);
}

long long MachineMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying, so that the product fits where long has 32 bits: 4194304 pages
    // of 4096 bytes give 17179869184. A value the system does not tell gives 0.
    return pages > 0 && page > 0 ? static_cast<long long>(pages) * page : 0;
}

TDecodeAnswer DecodeBytes(const std::string& bytes, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    // Handed over as a file of its own in memory, sealed like the pixels that come back.
    const int fd = SealedMemfd("pellarino-bytes", bytes.data(), bytes.size());
    const bool ok = fd >= 0;
    TDecodeAnswer answer;
    if (ok) {
        answer = DecodeOpenFile(fd, static_cast<long long>(bytes.size()), task, cancel);
    } else {
        answer.Failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, {});
        answer.Failure->Format = task.Kind;
    }
    if (fd >= 0)
        ::close(fd);
    return answer;
}

} // namespace pellarino
