// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderWire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace pellarino::wire {

namespace {

// Turns decode tasks and answers into messages and back, and carries such messages over a socket
// together with an optional descriptor. A message is a fixed head, copied byte for byte, followed
// by a text of at most kMaxText bytes whose length stands in the head; both ends must therefore
// agree on the layout of the structs. Reading goes through Split for the lengths first, then
// checks the magic number and the ranges of the enum values before anything is cast. Pixels are
// not part of an answer message: only their geometry is.
template <typename T>
std::string WithText(const T& head, const std::string& text)
{
    std::string message(sizeof head, '\0');
    std::memcpy(message.data(), &head, sizeof head);
    message.append(text, 0, kMaxText);
    return message;
}

// The head of a message and the text behind it, when the message is exactly that long.
template <typename T>
bool Split(const std::string& message, T& head, std::uint32_t T::*length, std::string& text)
{
    // The member pointer names the length field, so that one function serves both kinds of head.
    // The length must account for each byte: if it says 5, the message has to be exactly 5 bytes
    // longer than the head.
    if (message.size() < sizeof head)
        return false;
    std::memcpy(&head, message.data(), sizeof head);
    const std::uint32_t told = head.*length;
    if (told > kMaxText || message.size() != sizeof head + told)
        return false;
    text.assign(message, sizeof head, told);
    return true;
}

} // namespace

// Two sizes travel: fileSize, given by the caller, as head.FileSize, and the task's own FileSize
// as head.PhotoSize. ReadTask puts them back the same way, so they must not be swapped.
std::string TaskMessage(const TDecodeTask& task, long long fileSize)
{
    TTask head;
    head.Step = static_cast<std::uint8_t>(task.Step);
    head.Kind = static_cast<std::uint8_t>(task.Kind);
    head.TargetWidth = task.Target.width();
    head.TargetHeight = task.Target.height();
    head.WholeLongerSide = task.WholeLongerSide;
    head.FileSize = fileSize;
    head.Modified = task.Modified;
    head.PhotoSize = task.FileSize;
    // Cut to the same limit as the text in WithText; a larger number here would make Split refuse
    // the message.
    head.UriLength = static_cast<std::uint32_t>(std::min(task.Uri.size(), kMaxText));
    return WithText(head, task.Uri);
}

// The upper bounds are the enumerators named here, so a step or kind added behind them is refused
// until its bound is moved. fileSize is written only on success.
std::optional<TDecodeTask> ReadTask(const std::string& message, long long& fileSize)
{
    TTask head;
    TDecodeTask task;
    if (!Split(message, head, &TTask::UriLength, task.Uri) || head.Magic != kTaskMagic ||
        head.Step > static_cast<std::uint8_t>(TDecodeTask::TStep::SharedThumbnail) ||
        head.Kind > static_cast<std::uint8_t>(TPictureKind::Avif))
        return std::nullopt;
    task.Step = static_cast<TDecodeTask::TStep>(head.Step);
    task.Kind = static_cast<TPictureKind>(head.Kind);
    task.Target = QSize(head.TargetWidth, head.TargetHeight);
    task.WholeLongerSide = head.WholeLongerSide;
    task.Modified = head.Modified;
    task.FileSize = head.PhotoSize;
    fileSize = head.FileSize;
    return task;
}

// A failure takes precedence over an image. With neither, the head keeps its default values and no
// text follows.
std::string AnswerMessage(const TDecodeAnswer& answer)
{
    TAnswer head;
    std::string text;
    if (answer.Failure) {
        head.Failed = 1;
        head.FailureKind = static_cast<std::uint8_t>(answer.Failure->Kind);
        head.FailureDetail = static_cast<std::uint8_t>(answer.Failure->Detail);
        head.FailureFormat = static_cast<std::uint8_t>(answer.Failure->Format);
        head.Code = answer.Failure->Code;
        head.FailureWidth = answer.Failure->Width;
        head.FailureHeight = answer.Failure->Height;
        // Cut before it is measured, so that TextLength matches the bytes that are sent.
        text = answer.Failure->Text.substr(0, kMaxText);
        head.TextLength = static_cast<std::uint32_t>(text.size());
    } else if (!answer.Image.isNull()) {
        head.Width = answer.Image.width();
        head.Height = answer.Image.height();
        head.BytesPerLine = static_cast<std::int32_t>(answer.Image.bytesPerLine());
        head.Format = static_cast<std::int32_t>(answer.Image.format());
        head.WholeWidth = answer.Whole.width();
        head.WholeHeight = answer.Whole.height();
        head.FromThumbnail = answer.FromThumbnail ? 1 : 0;
    }
    return WithText(head, text);
}

// Two results are told apart: nullopt means that the message itself is malformed, while a returned
// head with failure set is a proper answer saying that decoding failed. The geometry is not judged
// here; MappedPicture does that before it maps anything.
std::optional<TAnswer> ReadAnswer(const std::string& message, std::optional<TPictureFailure>& failure)
{
    TAnswer head;
    std::string text;
    // Cleared first, so that a failure from an earlier answer cannot be taken for this one's.
    failure.reset();
    if (!Split(message, head, &TAnswer::TextLength, text) || head.Magic != kAnswerMagic || head.Failed > 1)
        return std::nullopt;
    if (head.Failed) {
        if (head.FailureKind > static_cast<std::uint8_t>(TFailureKind::Cancelled) ||
            head.FailureDetail > static_cast<std::uint8_t>(TFailureDetail::Other) ||
            head.FailureFormat > static_cast<std::uint8_t>(TPictureKind::Avif))
            return std::nullopt;
        TPictureFailure told = TPictureFailure::Of(static_cast<TFailureKind>(head.FailureKind),
                                                   static_cast<TFailureDetail>(head.FailureDetail), {});
        told.Format = static_cast<TPictureKind>(head.FailureFormat);
        told.Code = head.Code;
        told.Width = head.FailureWidth;
        told.Height = head.FailureHeight;
        told.Text = std::move(text);
        failure = std::move(told);
    }
    return head;
}

bool Send(int socket, const std::string& message, int fd)
{
    iovec part{const_cast<char*>(message.data()), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    if (fd >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&header);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &fd, sizeof fd);
    }
    ssize_t sent;
    // Only an interrupted call is repeated; a peer that is gone gives an error instead of SIGPIPE.
    while ((sent = ::sendmsg(socket, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(message.size());
}

bool Receive(int socket, std::size_t most, std::string& message, int& fd)
{
    fd = -1;
    message.assign(most + 1, '\0');
    iovec part{message.data(), message.size()};
    // Zeroed because the loop below also runs after a failed recvmsg: it then finds no SCM_RIGHTS
    // header, and fd stays -1.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    // The buffer is one byte larger than most, so a message just over the limit arrives uncut and
    // is caught by its length; a longer one is caught by MSG_TRUNC.
    if (got <= 0 || static_cast<std::size_t>(got) > most || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return false;
    }
    message.resize(static_cast<std::size_t>(got));
    return true;
}

} // namespace pellarino::wire
