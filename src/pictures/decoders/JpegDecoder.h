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

// The error code DecodeJpeg gives for a picture with more scans than JpegMaxScans allows.
inline constexpr int kJpegTooManyScans = -1;
// The error code DecodeJpeg gives when it was called off.
inline constexpr int kJpegCancelled = -2;
int JpegMaxScans(int width, int height);

// Decodes with the smallest DCT scale that still covers target, so a photo shown on a small
// card costs little more than its entropy decoding; where the EXIF data holds a thumbnail that
// covers target with the photo's proportions, that is decoded instead. A photo's EXIF orientation is applied, so
// it stands upright as every picture viewer shows it; the file is never changed. The decoding
// stops soon after cancel (when given) turns true.
// fromThumbnail, when given, tells whether the thumbnail was decoded; the whole photo is decoded
// with its longer side at least wholeLongerSide pixels where the photo has that many.
bool DecodeJpeg(std::FILE* file, QSize target, QImage& image, int& errorCode, const std::atomic<bool>* cancel = nullptr,
                bool* fromThumbnail = nullptr, int wholeLongerSide = 0);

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
