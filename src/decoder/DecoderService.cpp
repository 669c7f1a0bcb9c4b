// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderService.h"

#include "DecoderSocket.h"
#include "Limits.h"
#include "SealedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

// Runs the decoder helper's loop: each message yields a task and an open file, the file is decoded
// under a fresh processor time limit, and the answer goes back on the same socket. The loop owns
// the received descriptor and closes it after decoding, while the descriptor holding the pixels
// lives only until its message is sent. A picture that fails to decode is still answered; a failed
// receive or send ends the loop.
bool ReceiveDecodeTask(int socket, TDecodeTask& task, long long& fileSize, int& fd)
{
    std::string message;
    if (!wire::Receive(socket, sizeof(wire::TTask) + wire::kMaxText, message, fd))
        return false;
    auto received = fd >= 0 ? wire::ReadTask(message, fileSize) : std::nullopt;
    if (!received) {
        // The caller owns fd only on true. After false it may still hold the number closed here,
        // so it must be neither used nor closed.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    task = std::move(*received);
    return true;
}

bool SendDecodeMessage(int socket, const std::string& message, int fd)
{
    return wire::Send(socket, message, fd);
}

int PixelsInMemfd(const QImage& image, bool seal)
{
    // sizeInBytes counts the padding of each line too: with QImage's usual alignment, 3 RGB888
    // pixels take 12 bytes, not 9. The receiver must step by the line length.
    return SealedMemfd("pellarino-picture", image.constBits(), static_cast<std::size_t>(image.sizeInBytes()), seal);
}

bool SendDecodeAnswer(int socket, const TDecodeAnswer& answer)
{
    if (answer.Failure || answer.Image.isNull())
        return SendDecodeMessage(socket, wire::AnswerMessage(answer), -1);
    const int pixels = PixelsInMemfd(answer.Image);
    // Without a memfd the task still gets an answer, with the picture's size, so the helper can go
    // on to the next one.
    if (pixels < 0) {
        TDecodeAnswer failed;
        failed.Failure = TPictureFailure::Of(TFailureKind::TooLarge, TFailureDetail::TooManyPixels, {});
        failed.Failure->Width = answer.Image.width();
        failed.Failure->Height = answer.Image.height();
        return SendDecodeMessage(socket, wire::AnswerMessage(failed), -1);
    }
    const bool sent = SendDecodeMessage(socket, wire::AnswerMessage(answer), pixels);
    ::close(pixels);
    return sent;
}

namespace {

// Each task gets its own processor time: the soft limit, past which SIGXCPU ends the helper,
// lies kDecoderCpuSeconds beyond what it has used so far.
void LimitThisTasksTime()
{
    rusage used{};
    rlimit limit{};
    if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0)
        return;
    // Whole seconds are added, plus one for the fractions dropped: 2.6 s user and 1.1 s system
    // give 2 + 1 + 1 = 4.
    const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    // A soft limit above the hard one would be refused, so the helper's total allowance caps the
    // last tasks.
    limit.rlim_cur = std::min<rlim_t>(spent + kDecoderCpuSeconds, limit.rlim_max);
    ::setrlimit(RLIMIT_CPU, &limit);
}

} // namespace

int ServeDecodeTasks(int socket)
{
    TDecodeTask task;
    long long size = 0;
    int fd = -1;
    while (ReceiveDecodeTask(socket, task, size, fd)) {
        LimitThisTasksTime();
        const TDecodeAnswer answer = RunDecodeTask(fd, size, task, nullptr);
        ::close(fd);
        if (!SendDecodeAnswer(socket, answer))
            return 1;
    }
    return 0;
}

} // namespace pellarino
