// SPDX-License-Identifier: GPL-2.0-or-later
#include "JpegDecoder.h"

#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <jpeglib.h>
#include <jerror.h>

namespace pellarino {

namespace {

// The message codes of the program's own failures, beside libjpeg's (which are never negative).
constexpr int kTooManyScans = -1;
constexpr int kCancelled = -2;

struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    // The first warning that means part of the picture's data is missing: libjpeg goes on past
    // it and fills what is missing with grey, which would show as a sound picture.
    int MissingData = 0;
};

void ErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    std::longjmp(manager->Jump, 1);
}

void SilentMessage(j_common_ptr) {}

// Warnings are counted, and those that mean lost data noted: the file ends early
// (JWRN_JPEG_EOF, a broken download), a segment ends before its data (JWRN_HIT_MARKER), a
// restart marker is missing and the data up to the next one is skipped (JWRN_MUST_RESYNC).
// Others are passed over: extraneous bytes before a marker, an unknown JFIF revision or Adobe
// transform, a damaged colour profile leave the picture's data whole, and many cameras write
// them.
void NoteMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    ++manager->Base.num_warnings;
    const int code = manager->Base.msg_code;
    if (!manager->MissingData && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC))
        manager->MissingData = code;
}

// Runs body(info) on a new decompressor, which is destroyed afterwards. libjpeg leaves body by
// longjmp on damaged data, so no C++ object with a destructor may live in body's frames; the
// failure then gives libjpeg's message code, as does a warning of missing data once body is
// done. body gives false for failures of its own (and sets errorCode itself).
template <typename TBody>
bool WithDecompressor(int& errorCode, const TBody& body)
{
    jpeg_decompress_struct info;
    TErrorManager errors;
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = ErrorExit;
    errors.Base.output_message = SilentMessage;
    errors.Base.emit_message = NoteMessage;
    errors.MissingData = 0;
    jpeg_create_decompress(&info);
    if (setjmp(errors.Jump)) {
        errorCode = errors.Base.msg_code;
        jpeg_destroy_decompress(&info);
        return false;
    }
    bool ok = body(info);
    jpeg_destroy_decompress(&info);
    // A picture with data missing is damaged, as libjpeg's errors are, with the warning's code.
    if (ok && errors.MissingData) {
        errorCode = errors.MissingData;
        ok = false;
    }
    return ok;
}

// Counts the scans of a progressive picture as they are read. Each scan walks the whole
// picture again, so a file that repeats a scan a thousand times holds the window for minutes.
// libjpeg calls it for every few rows, so it is also where a decoding is called off.
struct TScanGuard {
    jpeg_progress_mgr Base;
    int MaxScans;
    const std::atomic<bool>* Cancel;
};

void CheckScans(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const auto* guard = reinterpret_cast<const TScanGuard*>(info->progress);
    if (info->input_scan_number > guard->MaxScans) {
        info->err->msg_code = kTooManyScans;
        ErrorExit(common);
    }
    if (guard->Cancel && guard->Cancel->load(std::memory_order_relaxed)) {
        info->err->msg_code = kCancelled;
        ErrorExit(common);
    }
}

} // namespace

int JpegMaxScans(int width, int height)
{
    // A photo has about ten scans. More work than 2^30 pixel-scans is refused (16 scans of a
    // 64-megapixel picture, 85 of 12 megapixels), yet never fewer than 20 nor more than 500
    // scans are allowed (libjpeg-turbo's own tools stop at 500).
    const long long pixels = std::max(1LL, static_cast<long long>(width) * height);
    return static_cast<int>(std::clamp((1LL << 30) / pixels, 20LL, 500LL));
}

int JpegScaleNumerator(int width, int height, QSize target)
{
    for (int m = 1; m < 8; ++m) {
        const long long w = (static_cast<long long>(width) * m + 7) / 8;
        const long long h = (static_cast<long long>(height) * m + 7) / 8;
        if (w >= target.width() && h >= target.height())
            return m;
    }
    return 8;
}

namespace {

bool ReadHeader(void (*attach)(j_decompress_ptr, const void*), const void* source, TJpegHeader& header, int& errorCode)
{
    return WithDecompressor(errorCode, [&](jpeg_decompress_struct& info) {
        attach(&info, source);
        jpeg_read_header(&info, TRUE);
        header.Width = static_cast<int>(info.image_width);
        header.Height = static_cast<int>(info.image_height);
        return true;
    });
}

struct TMemory {
    const unsigned char* Data;
    std::size_t Size;
};

} // namespace

bool ReadJpegHeader(std::FILE* file, TJpegHeader& header, int& errorCode)
{
    return ReadHeader([](j_decompress_ptr info, const void* f) { jpeg_stdio_src(info, static_cast<std::FILE*>(const_cast<void*>(f))); }, file,
                      header, errorCode);
}

bool ReadJpegHeader(const unsigned char* data, std::size_t size, TJpegHeader& header, int& errorCode)
{
    const TMemory memory{data, size};
    return ReadHeader(
        [](j_decompress_ptr info, const void* m) {
            const auto* mem = static_cast<const TMemory*>(m);
            jpeg_mem_src(info, mem->Data, static_cast<unsigned long>(mem->Size));
        },
        &memory, header, errorCode);
}

namespace {

// The TIFF structure of an APP1 segment's EXIF data: "Exif\0\0", a TIFF header (byte order, 42,
// the offset of the first directory), then directories (IFDs) of 12-byte entries (tag, type,
// count, value), each followed by the offset of the next. Offsets count from the TIFF header.
// Every read is checked against the data: whatever lies out of place reads as absent.
class TExif {
public:
    TExif(const unsigned char* data, std::size_t size)
    {
        if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
            return;
        FTiff = data + 6;
        FLength = size - 6;
        FBig = FTiff[0] == 'M' && FTiff[1] == 'M';
        if ((!FBig && !(FTiff[0] == 'I' && FTiff[1] == 'I')) || Get(2, 2) != 42)
            FTiff = nullptr;
    }

    // The first directory (IFD0, the picture's own), or 0 when there is none.
    std::uint32_t FirstDirectory() const { return FTiff ? Directory(Get(4, 4)) : 0; }
    // The directory after the one at ifd (IFD1 after IFD0: the thumbnail's), or 0.
    std::uint32_t NextDirectory(std::uint32_t ifd) const
    {
        const std::size_t next = ifd + 2 + static_cast<std::size_t>(Get(ifd, 2)) * 12;
        return next + 4 <= FLength ? Directory(Get(next, 4)) : 0;
    }

    // Where the value field of the entry with tag in the directory at ifd lies, and the entry's
    // type; the walk ends at the first entry that lies outside the data.
    struct TEntry {
        std::uint32_t Type = 0;
        std::size_t Value = 0;
    };
    std::optional<TEntry> Find(std::uint32_t ifd, std::uint32_t tag) const
    {
        const std::uint32_t entries = Get(ifd, 2);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t at = ifd + 2 + static_cast<std::size_t>(i) * 12;
            if (at + 12 > FLength)
                return std::nullopt;
            if (Get(at, 2) == tag)
                return TEntry{Get(at + 2, 2), at + 8};
        }
        return std::nullopt;
    }

    // bytes (2 or 4) at offset, in the data's byte order; only within the checked bounds.
    std::uint32_t Get(std::size_t offset, int bytes) const
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint32_t>(FTiff[offset + static_cast<std::size_t>(FBig ? i : bytes - 1 - i)]) << (8 * (bytes - 1 - i));
        return v;
    }

    std::size_t Length() const { return FLength; }

private:
    std::uint32_t Directory(std::uint32_t offset) const { return offset >= 8 && offset <= FLength - 2 ? offset : 0; }

    const JOCTET* FTiff = nullptr; // null: no EXIF data, or not TIFF-structured
    std::size_t FLength = 0;
    bool FBig = false;
};

} // namespace

int ExifOrientation(const unsigned char* data, std::size_t size)
{
    // Orientation (0x0112) is a SHORT in IFD0; anything out of place means "as stored".
    const TExif exif(data, size);
    const std::uint32_t ifd0 = exif.FirstDirectory();
    const auto entry = ifd0 ? exif.Find(ifd0, 0x0112) : std::nullopt;
    if (!entry || entry->Type != 3)
        return 1;
    const auto value = static_cast<int>(exif.Get(entry->Value, 2));
    return value >= 1 && value <= 8 ? value : 1;
}

bool ExifThumbnail(const unsigned char* data, std::size_t size, std::size_t& offset, std::size_t& length)
{
    // IFD1, which follows IFD0, holds the thumbnail: JPEGInterchangeFormat (0x0201) is its
    // offset from the TIFF header, JPEGInterchangeFormatLength (0x0202) its length.
    const TExif exif(data, size);
    const std::uint32_t ifd0 = exif.FirstDirectory();
    const std::uint32_t ifd1 = ifd0 ? exif.NextDirectory(ifd0) : 0;
    if (!ifd1)
        return false;
    const auto start = exif.Find(ifd1, 0x0201);
    const auto bytesEntry = exif.Find(ifd1, 0x0202);
    const std::uint32_t at = start ? exif.Get(start->Value, 4) : 0;
    const std::uint32_t bytes = bytesEntry ? exif.Get(bytesEntry->Value, 4) : 0;
    if (at == 0 || bytes == 0 || at > exif.Length() || bytes > exif.Length() - at)
        return false;
    offset = 6 + at;
    length = bytes;
    return true;
}

bool ThumbnailFits(int thumbWidth, int thumbHeight, int width, int height, QSize target)
{
    if (thumbWidth < target.width() || thumbHeight < target.height() || width <= 0 || height <= 0)
        return false;
    // The same proportions within a pixel of rounding; an edited photo's stale thumbnail or a
    // letterboxed one is passed over.
    const long long off = static_cast<long long>(thumbWidth) * height - static_cast<long long>(thumbHeight) * width;
    return std::abs(off) <= std::max(width, height);
}

QImage Oriented(const QImage& image, int orientation)
{
    // What a viewer does with the stored picture so that it stands as it was taken.
    QTransform turn;
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        turn.rotate(180);
        break;
    case 4:
        return image.mirrored(false, true);
    case 5:
        turn.rotate(90);
        return image.transformed(turn).mirrored(true, false);
    case 6:
        turn.rotate(90);
        break;
    case 7:
        turn.rotate(270);
        return image.transformed(turn).mirrored(true, false);
    case 8:
        turn.rotate(270);
        break;
    default:
        return image;
    }
    return image.transformed(turn);
}

namespace {

// Where a JPEG is read from: a file, or bytes in memory.
struct TSource {
    std::FILE* File = nullptr;
    const TMemory* Memory = nullptr;
};

// What the decoding of the picture stored in a JPEG gave.
struct TStored {
    QImage Image;
    int ErrorCode = 0;
    // What its EXIF data asks for.
    int Orientation = 1;
    // The EXIF thumbnail's bytes, when it was offered and stands in for the picture.
    std::string Thumbnail;
    // The picture's size as stored, once its header was read.
    QSize Whole;
};

// Decodes the picture stored in a JPEG at the smallest scale that covers target (as shown),
// and gives the orientation its EXIF data asks for. When offerThumbnail holds and the EXIF
// data holds a thumbnail that covers target with the picture's proportions, nothing is decoded:
// the thumbnail's bytes are copied out instead.
bool DecodeStored(const TSource& source, QSize target, const TJpegRequest& request, bool offerThumbnail, TStored& stored)
{
    QImage& image = stored.Image;
    return WithDecompressor(stored.ErrorCode, [&](jpeg_decompress_struct& info) {
        if (source.File)
            jpeg_stdio_src(&info, source.File);
        else
            jpeg_mem_src(&info, source.Memory->Data, static_cast<unsigned long>(source.Memory->Size));
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        stored.Whole = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
        stored.Orientation = 1;
        jpeg_saved_marker_ptr exif = nullptr;
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker && !exif; marker = marker->next)
            if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
                exif = marker;
                stored.Orientation = ExifOrientation(marker->data, marker->data_length);
            }
        // Turned a quarter, the picture's width fills the target's height.
        if (stored.Orientation >= 5)
            target.transpose();
        std::size_t at = 0;
        std::size_t bytes = 0;
        TJpegHeader small;
        int smallError = 0;
        if (offerThumbnail && exif && ExifThumbnail(exif->data, exif->data_length, at, bytes) &&
            ReadJpegHeader(exif->data + at, bytes, small, smallError) &&
            ThumbnailFits(small.Width, small.Height, static_cast<int>(info.image_width), static_cast<int>(info.image_height), target)) {
            stored.Thumbnail.assign(reinterpret_cast<const char*>(exif->data + at), bytes);
            return true;
        }
        // The photo fitted into a square of that side; turning does not change a square.
        if (request.WholeLongerSide > 0)
            target = target.expandedTo(QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height))
                                           .scaled(request.WholeLongerSide, request.WholeLongerSide, Qt::KeepAspectRatio));
        TScanGuard guard{{CheckScans, 0, 0, 0, 0}, JpegMaxScans(static_cast<int>(info.image_width), static_cast<int>(info.image_height)),
                         request.Cancel};
        info.progress = &guard.Base;
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
        info.scale_num = static_cast<unsigned>(JpegScaleNumerator(static_cast<int>(info.image_width),
                                                                  static_cast<int>(info.image_height), target));
        info.scale_denom = 8;
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);

        // The image is made before any further longjmp can happen and filled row by row.
        image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
        if (image.isNull()) {
            stored.ErrorCode = JERR_OUT_OF_MEMORY;
            return false;
        }
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
            if (cmyk) {
                // Adobe writes CMYK inverted; each pixel's four bytes become B, G, R, X in place.
                auto* p = row;
                for (unsigned x = 0; x < info.output_width; ++x, p += 4) {
                    const int c = p[0], m = p[1], y = p[2], k = p[3];
                    p[0] = static_cast<JSAMPLE>(y * k / 255);
                    p[1] = static_cast<JSAMPLE>(m * k / 255);
                    p[2] = static_cast<JSAMPLE>(c * k / 255);
                    p[3] = 255;
                }
            }
        }
        jpeg_finish_decompress(&info);
        return true;
    });
}

TJpegDecoded Outcome(const TStored& stored)
{
    TJpegDecoded decoded;
    decoded.ErrorCode = stored.ErrorCode;
    decoded.Outcome = stored.ErrorCode == kCancelled      ? TJpegOutcome::Cancelled
                      : stored.ErrorCode == kTooManyScans ? TJpegOutcome::TooManyScans
                                                          : TJpegOutcome::Damaged;
    return decoded;
}

} // namespace

TJpegDecoded DecodeJpeg(std::FILE* file, const TJpegRequest& request)
{
    TStored stored;
    if (!DecodeStored(TSource{.File = file}, request.Target, request, true, stored))
        return Outcome(stored);
    TJpegDecoded decoded;
    decoded.Outcome = TJpegOutcome::Decoded;
    decoded.Whole = stored.Orientation >= 5 ? stored.Whole.transposed() : stored.Whole;
    if (!stored.Thumbnail.empty()) {
        // The thumbnail stands as the picture is stored; the picture's own orientation turns it
        // (a thumbnail's own directory never does). One that fails is passed over.
        const TMemory memory{reinterpret_cast<const unsigned char*>(stored.Thumbnail.data()), stored.Thumbnail.size()};
        const QSize upright = stored.Orientation >= 5 ? request.Target.transposed() : request.Target;
        TStored small;
        if (DecodeStored(TSource{.Memory = &memory}, upright, TJpegRequest{.Target = upright, .Cancel = request.Cancel}, false, small) &&
            !small.Image.isNull()) {
            decoded.Image = Oriented(small.Image, stored.Orientation);
            decoded.FromThumbnail = true;
            return decoded;
        }
        if (small.ErrorCode == kCancelled)
            return Outcome(small);
        std::rewind(file);
        const int orientation = stored.Orientation;
        stored = TStored();
        if (!DecodeStored(TSource{.File = file}, request.Target, request, false, stored))
            return Outcome(stored);
        stored.Orientation = orientation;
    }
    decoded.Image = Oriented(stored.Image, stored.Orientation);
    return decoded;
}

} // namespace pellarino
