// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>

// The sizes beyond which the program refuses outside files, in one place.

namespace pellarino {

// The picture list: far beyond any real list (a line per picture), small enough to edit.
inline constexpr long long kMaxListFileBytes = 16LL * 1024 * 1024;

// The settings file: eight values need a few hundred bytes. A larger file is read as corrupt.
inline constexpr long long kMaxSettingsFileBytes = 4LL * 1024 * 1024;

// A picture's decoded pixels (4 bytes each), as its header declares them; also the size of a
// metafile and the allocation limit of Qt's own image readers.
inline constexpr long long kMaxPictureBytes = 256LL * 1024 * 1024;

// Whether a picture of that many pixels, as declared, stays within kMaxPictureBytes decoded;
// by division, so no declared size can overflow the product.
constexpr bool WithinPixelLimit(long long width, long long height)
{
    return width >= 0 && height >= 0 && (height == 0 || width <= kMaxPictureBytes / 4 / height);
}

// The address space of a decoder helper: the largest picture, a decoder's own copy of it in
// another pixel format and its working buffers.
inline constexpr long long kDecoderAddressSpace = 3LL * 1024 * 1024 * 1024;
// The processor time one decoding may take in a helper, and the wall-clock time the game
// waits for it, in seconds.
inline constexpr int kDecoderCpuSeconds = 30;
inline constexpr int kDecoderDeadlineSeconds = 40;
// The tasks a helper is given before it is replaced by a fresh one, and so the processor time
// it may take in all (each task's limit is set from a whole second on).
inline constexpr int kDecoderTasksPerHelper = 100;
inline constexpr long long kDecoderHelperCpuSeconds = kDecoderTasksPerHelper * (kDecoderCpuSeconds + 1LL);

// The address space of the child process that converts a metafile.
inline constexpr long long kMetafileChildAddressSpace = 1024LL * 1024 * 1024;
// A desktop's shared thumbnail, read by the game and decoded by a helper: one of 1024 x 1024 is
// a few megabytes as PNG at the very most.
inline constexpr long long kMaxThumbnailBytes = 8LL << 20;
// How long a metafile may take to convert before it is given up, and so the processor time
// the converter may take.
inline constexpr int kMetafileTimeoutMs = 5000;
inline constexpr int kMetafileCpuSeconds = (kMetafileTimeoutMs + 999) / 1000;

// The elements of a converted metafile: its drawing takes time in proportion to them.
inline constexpr std::size_t kMaxMetafileElements = 20000;
// A metafile's records, counted before it is converted: far more than the elements allowed is
// refused at once instead of after seconds of converting.
inline constexpr std::size_t kMaxMetafileRecords = 2 * kMaxMetafileElements;

} // namespace pellarino
