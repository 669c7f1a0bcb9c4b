// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

#include <atomic>
#include <string>

namespace pellarino {

// HEIC/HEIF and AVIF photos through libheif, read from an open file descriptor (its position
// is not used). Each call has its own libheif context, so calls on several threads at once
// are safe.

// Whether libheif could be loaded; it is loaded when first asked for (here or below).
bool HeifAvailable();

// What decoding a HEIF file gave.
enum class THeifOutcome { Decoded, Cancelled, TooLarge, Damaged };
struct THeifDecoded {
    THeifOutcome Outcome = THeifOutcome::Damaged;
    QImage Image;           // when decoded
    int Width = 0;          // the size as shown, once the file's boxes were read
    int Height = 0;
    std::string Detail;     // libheif's own text on a failure
    bool FromThumbnail = false;
};

// The primary image decoded whole, turned and mirrored as the file says: with alpha in
// Format_ARGB32_Premultiplied, opaque as libheif's own buffer (Format_RGBX8888, lines as libheif
// aligns them), which RunDecodeTask scales down before it converts it; or, where the file holds a thumbnail of the primary image that
// covers target (as shown) with its proportions, that thumbnail, turned as its own properties
// say. Its size as shown is read from the file's boxes first, and a
// picture beyond the program's limit is not decoded (TooLarge). libheif decodes only whole
// pictures; cancel is looked at before and after. Reading the boxes takes libheif tens of
// milliseconds for a large photo, so this never runs on the window's thread.
THeifDecoded DecodeHeif(int fd, long long fileSize, QSize target, const std::atomic<bool>* cancel);

} // namespace pellarino
