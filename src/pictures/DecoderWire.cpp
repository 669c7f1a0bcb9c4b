// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecoderWire.h"

#include "Limits.h"

#include <algorithm>
#include <cstring>

#include <QImage>

namespace pellarino::wire {

// Turns decoding tasks and answers into byte strings and back, each a fixed struct copied as raw
// bytes with a variable text behind it. TaskMessage and AnswerMessage fill the struct and join the
// text to it; ReadTask and ReadAnswer take it apart again through Split and return nothing when a
// check fails. Picture geometry is judged apart from that, by SoundGeometry, so a caller of
// ReadAnswer has to ask it before using the sizes. The WithPixels pair builds on the answer
// functions and carries the pixels in the same string.
static_assert(kRgb32 == QImage::Format_RGB32 && kArgb32Premultiplied == QImage::Format_ARGB32_Premultiplied);

namespace {

// The struct goes out as it lies in memory, so both ends must agree on its layout and byte order.
// The length field is the caller's to set, to the text's size after the cut: a URI of 5000 bytes
// is sent as 4096 and must be told as 4096, or Split refuses the message.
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
    if (message.size() < sizeof head)
        return false;
    std::memcpy(&head, message.data(), sizeof head);
    const std::uint32_t told = head.*length;
    // Bytes too many are refused like bytes too few: a told length of 10 passes only with exactly
    // 10 bytes behind the struct.
    if (told > kMaxText || message.size() != sizeof head + told)
        return false;
    text.assign(message, sizeof head, told);
    return true;
}

} // namespace

// Lines may have up to 64 bytes of padding: a width of 10 allows 40 to 104 bytes a line, in steps
// of 4. The total is multiplied in 64 bits, so it cannot wrap before it is compared.
bool SoundGeometry(const TAnswer& answer)
{
    const auto format = static_cast<QImage::Format>(answer.Format);
    return answer.Width > 0 && answer.Height > 0 && WithinPixelLimit(answer.Width, answer.Height) &&
           (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) &&
           answer.BytesPerLine >= answer.Width * 4 && answer.BytesPerLine <= answer.Width * 4 + 64 && answer.BytesPerLine % 4 == 0 &&
           // The padding of the lines counts too: what is mapped stays within the pixel limit.
           static_cast<long long>(answer.BytesPerLine) * answer.Height <= kMaxPictureBytes;
}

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
    // Two sizes travel: FileSize is that of the open file, PhotoSize the one the task itself
    // names. ReadTask puts them back the same way round.
    head.PhotoSize = task.FileSize;
    head.UriLength = static_cast<std::uint32_t>(std::min(task.Uri.size(), kMaxText));
    return WithText(head, task.Uri);
}

std::optional<TDecodeTask> ReadTask(const std::string& message, long long& fileSize)
{
    TTask head;
    TDecodeTask task;
    // Step and Kind are compared as numbers before they are cast to their enums. An enumerator
    // added behind the last one named here is refused until the bound moves with it. fileSize is
    // written only when the task is accepted.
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

std::string AnswerMessage(const TDecodeAnswer& answer)
{
    TAnswer head;
    std::string text;
    // A failure wins over an image. With neither, the sizes stay 0, which ReadAnswer accepts and
    // SoundGeometry refuses.
    if (answer.Failure) {
        head.Failed = 1;
        head.FailureKind = static_cast<std::uint8_t>(answer.Failure->Kind);
        head.FailureDetail = static_cast<std::uint8_t>(answer.Failure->Detail);
        head.FailureFormat = static_cast<std::uint8_t>(answer.Failure->Format);
        head.Code = answer.Failure->Code;
        head.FailureWidth = answer.Failure->Width;
        head.FailureHeight = answer.Failure->Height;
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

std::optional<TAnswer> ReadAnswer(const std::string& message, std::optional<TPictureFailure>& failure)
{
    TAnswer head;
    std::string text;
    // Cleared first, so a refused message leaves no failure from an earlier call behind.
    failure.reset();
    if (!Split(message, head, &TAnswer::TextLength, text) || head.Magic != kAnswerMagic || head.Failed > 1)
        return std::nullopt;
    if (head.Failed) {
        if (head.FailureKind > static_cast<std::uint8_t>(TFailureKind::Cancelled) ||
            head.FailureDetail > static_cast<std::uint8_t>(TFailureDetail::Other) ||
            head.FailureFormat > static_cast<std::uint8_t>(TPictureKind::Avif))
            return std::nullopt;
        // The message has no field for the picture's shown name, so the failure is built with an
        // empty one.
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

// The pixels include each line's padding, matching the BytesPerLine told in the head.
std::string AnswerWithPixels(const TDecodeAnswer& answer)
{
    std::string stream = AnswerMessage(answer);
    if (!answer.Failure && !answer.Image.isNull())
        stream.append(reinterpret_cast<const char*>(answer.Image.constBits()), static_cast<std::size_t>(answer.Image.sizeInBytes()));
    return stream;
}

std::optional<TDecodeAnswer> ReadAnswerWithPixels(const std::string& stream)
{
    TAnswer head;
    if (stream.size() < sizeof head)
        return std::nullopt;
    // The head is read ahead of ReadAnswer, which wants a message of exact length: the text's
    // length tells where the answer ends and the pixels begin.
    std::memcpy(&head, stream.data(), sizeof head);
    if (head.TextLength > kMaxText || stream.size() < sizeof head + head.TextLength)
        return std::nullopt;
    const std::size_t told = sizeof head + head.TextLength;
    TDecodeAnswer answer;
    if (!ReadAnswer(stream.substr(0, told), answer.Failure))
        return std::nullopt;
    if (answer.Failure)
        return stream.size() == told ? std::optional(answer) : std::nullopt;
    // Geometry comes first, so the factors are positive when cast to unsigned. Lines of 16 bytes
    // and a height of 2 need exactly 32 bytes of pixels.
    if (!SoundGeometry(head) || stream.size() - told != static_cast<std::size_t>(head.BytesPerLine) * static_cast<std::size_t>(head.Height))
        return std::nullopt;
    // Copied line by line into an image the game made: nothing of the stream's is kept.
    QImage image(head.Width, head.Height, static_cast<QImage::Format>(head.Format));
    // QImage gives a null image when it cannot allocate the memory.
    if (image.isNull())
        return std::nullopt;
    const auto line = static_cast<std::size_t>(head.Width) * 4;
    // Source lines are BytesPerLine apart, but only the pixels are copied: at a width of 3 and 16
    // bytes a line, 12 are taken and 4 skipped.
    for (int y = 0; y < head.Height; ++y)
        std::memcpy(image.scanLine(y), stream.data() + told + static_cast<std::size_t>(y) * static_cast<std::size_t>(head.BytesPerLine), line);
    answer.Image = std::move(image);
    answer.Whole = answer.Image.size();
    return answer;
}

} // namespace pellarino::wire
