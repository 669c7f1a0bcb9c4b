// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The layout of the messages between the game and its helpers (DecoderWire.h), on its own: the
// Windows metafile converter writes answers without Qt.

#include <cstddef>
#include <cstdint>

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
    // The picture, when there is one: its pixels passed along (a memfd, a file mapping) or, from
    // the metafile converter, right behind the answer.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BytesPerLine = 0;
    std::int32_t Format = 0;        // QImage::Format: kRgb32 or kArgb32Premultiplied
    std::int32_t WholeWidth = 0;
    std::int32_t WholeHeight = 0;
    std::uint8_t FromThumbnail = 0;
};

// The two pixel formats an answer may have, as QImage numbers them (checked in DecoderWire.cpp).
inline constexpr std::int32_t kRgb32 = 4;
inline constexpr std::int32_t kArgb32Premultiplied = 6;

} // namespace pellarino::wire
