// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdio>

namespace pellarino {

struct TJpegHeader {
    int Width = 0;
    int Height = 0;
};

// Both report libjpeg's message code in errorCode and return false on a failure.
bool ReadJpegHeader(std::FILE* file, TJpegHeader& header, int& errorCode);
// The same over bytes in memory, such as the start of a file.
bool ReadJpegHeader(const unsigned char* data, std::size_t size, TJpegHeader& header, int& errorCode);

// The most scans a progressive picture of that size may have.
int JpegMaxScans(int width, int height);

// What a decoding is asked for.
struct TJpegRequest {
    // The size the picture is shown at, as it stands upright.
    QSize Target;
    // Stops the decoding soon after it turns true.
    const std::atomic<bool>* Cancel = nullptr;
    // The whole photo is decoded with its longer side at least this long where the photo has
    // that many pixels (for the desktop's thumbnail written of it).
    int WholeLongerSide = 0;
};

enum class TJpegOutcome { Decoded, Cancelled, TooManyScans, Damaged };
struct TJpegDecoded {
    TJpegOutcome Outcome = TJpegOutcome::Damaged;
    // libjpeg's message code when Damaged.
    int ErrorCode = 0;
    QImage Image;
    // The thumbnail inside the file was decoded, not the photo.
    bool FromThumbnail = false;
    // The photo's own size, as shown.
    QSize Whole;
};

// Decodes with the smallest DCT scale that still covers the target, so a photo shown on a small
// card costs little more than its entropy decoding; where the EXIF data holds a thumbnail that
// covers the target with the photo's proportions, that is decoded instead. A photo's EXIF
// orientation is applied, so it stands upright as every picture viewer shows it; the file is
// never changed.
TJpegDecoded DecodeJpeg(std::FILE* file, const TJpegRequest& request);

// Where an APP1 segment's EXIF data holds a thumbnail (a JPEG of its own, in IFD1): its offset in
// data and its length. False when it holds none or the directories are damaged.
bool ExifThumbnail(const unsigned char* data, std::size_t size, std::size_t& offset, std::size_t& length);
// Whether a thumbnail may stand in for a picture of width x height drawn at target (both as
// stored): it covers target and has the picture's proportions within a pixel.
bool ThumbnailFits(int thumbWidth, int thumbHeight, int width, int height, QSize target);
// The orientation (1 to 8) an APP1 segment's EXIF data gives; 1 (as stored) when it gives none
// or is damaged.
int ExifOrientation(const unsigned char* data, std::size_t size);
// The stored picture turned and mirrored as the EXIF orientation says.
QImage Oriented(const QImage& image, int orientation);

// The numerator (over 8) of the smallest DCT scale whose output covers target.
int JpegScaleNumerator(int width, int height, QSize target);

} // namespace pellarino
