// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The messages between the game and its decoder helper (pellarino-decoder): one task, with the
// open picture file passed along, then one answer, with the pixels in shared memory passed along
// when there is a picture. How they travel is the system's (posix/DecoderSocket.h: a socket,
// SCM_RIGHTS and a sealed memfd; windows/DecoderPipe.h: a pipe, duplicated handles and a file
// mapping). The game trusts nothing of an answer: every field is checked before anything is
// mapped.

#include "DecodeTask.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pellarino::wire {

inline constexpr std::uint32_t kTaskMagic = 0x50445431;   // "PDT1"
inline constexpr std::uint32_t kAnswerMagic = 0x50444131; // "PDA1"
// A URI and a failure's text are cut at this many bytes.
inline constexpr std::size_t kMaxText = 4096;

struct TTask {
    std::uint32_t Magic = kTaskMagic;
    std::uint8_t Step = 0;
    std::uint8_t Kind = 0;
    std::int32_t TargetWidth = 0;
    std::int32_t TargetHeight = 0;
    std::int32_t WholeLongerSide = 0;
    std::int64_t FileSize = 0;      // the open file's length
    std::int64_t Modified = 0;      // SharedThumbnail: the photo's
    std::int64_t PhotoSize = 0;     // SharedThumbnail: the photo's
    std::uint32_t UriLength = 0;    // the URI follows
};

struct TAnswer {
    std::uint32_t Magic = kAnswerMagic;
    std::uint8_t Failed = 0;
    std::uint8_t FailureKind = 0;
    std::uint8_t FailureDetail = 0;
    std::uint8_t FailureFormat = 0;
    std::int32_t Code = 0;
    std::int64_t FailureWidth = 0;
    std::int64_t FailureHeight = 0;
    std::uint32_t TextLength = 0;   // the failure's text follows
    // The picture, when there is one (its pixels in the memfd passed along).
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BytesPerLine = 0;
    std::int32_t Format = 0;        // QImage::Format
    std::int32_t WholeWidth = 0;
    std::int32_t WholeHeight = 0;
    std::uint8_t FromThumbnail = 0;
};

// Whether an answer's picture has a geometry the game maps: a size within the program's limit,
// a format the game draws, lines of four bytes a pixel with at most a little padding.
bool SoundGeometry(const TAnswer& answer);

// A task as sent, with its URI behind it.
std::string TaskMessage(const TDecodeTask& task, long long fileSize);
// A task received; none when the message is no task.
std::optional<TDecodeTask> ReadTask(const std::string& message, long long& fileSize);

// An answer as sent (its picture's pixels go separately) and as received: none when the
// message is no answer. The picture's geometry is checked by the game before it maps anything.
std::string AnswerMessage(const TDecodeAnswer& answer);
std::optional<TAnswer> ReadAnswer(const std::string& message, std::optional<TPictureFailure>& failure);

} // namespace pellarino::wire
