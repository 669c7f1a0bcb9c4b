// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFixtures.h"

#include "Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include <libheif/heif.h>

namespace fixtures {

namespace {

// Makes picture files in memory for tests, both sound ones and ones that are cut, oversized or
// damaged on purpose. What Qt can write goes through Encode, HEIF and AVIF through libheif, and
// GIF, metafiles and the bare PNG are put together byte by byte. The JPEG variants start from an
// encoded file and patch it or insert segments. Where a header states sizes or offsets, the parts
// behind it are built or measured first. Rendered instead asks a TPicture for its render, decoding
// the source when needed.
std::string Encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result of save is not looked at: a format that Qt has no writer for gives an empty
    // string.
    image.save(&buffer, format, quality);
    return bytes.toStdString();
}

void U16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// Low half first, so 0x12345678 comes out as 78 56 34 12.
void U32(std::string& out, std::uint32_t v)
{
    U16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    U16(out, static_cast<std::uint16_t>(v >> 16));
}

// The offset of a JPEG marker segment (FF xx) after the start of image, or npos.
std::size_t FindMarker(const std::string& jpeg, unsigned char marker)
{
    // Skips the two bytes of the start marker. The walk suits segments up to the first scan
    // header, since coded data without a length follows that one.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
        if (static_cast<unsigned char>(jpeg[pos + 1]) == marker)
            return pos;
        const auto length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]));
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next one at 20.
        pos += 2 + length;
    }
    return std::string::npos;
}

} // namespace

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // A file that does not open is not written to, and a partial write counts as failure. Opening
    // it this way empties a file that already exists.
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

QImage Pattern(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(160));
    p.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return image;
}

std::string Jpeg(const QImage& image, int quality)
{
    return Encode(image, "JPG", quality);
}

std::string Bmp(const QImage& image)
{
    return Encode(image, "BMP");
}

std::string Encoded(const QImage& image, const char* format)
{
    // Only the exact lower-case name leads to Gif; any other spelling goes to Qt's writer.
    return std::string(format) == "gif" ? Gif(image) : Encode(image, format);
}

namespace {

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : bytes) {
        crc ^= c;
        // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

} // namespace

// Qt reads GIF but does not write it: a plain GIF89a of the image's first 255 colours (others
// take the nearest), fully transparent pixels as the transparent index 255. Its LZW data holds
// only literal codes, a clear code before the code width would grow.
std::string Gif(const QImage& source)
{
    // One known format with an alpha channel, so that the transparency test below works for any
    // source.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> palette;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0) {
                indices.push_back(255);
                continue;
            }
            std::size_t best = 0;
            int bestDistance = -1;
            for (std::size_t i = 0; i < palette.size(); ++i) {
                // Alpha plays no part in the distance: a half transparent pixel is written as an
                // opaque one of its colour.
                const int d = std::abs(qRed(c) - qRed(palette[i])) + std::abs(qGreen(c) - qGreen(palette[i])) + std::abs(qBlue(c) - qBlue(palette[i]));
                if (bestDistance < 0 || d < bestDistance) {
                    best = i;
                    bestDistance = d;
                }
            }
            // A distance of -1 means the palette is still empty, 0 that the colour is in it
            // already. Anything else gets a new entry while there is room: after (255,0,0), the
            // colour (254,0,0) has distance 1 and becomes entry 1. The limit of 255 keeps index
            // 255 free for transparency.
            if (bestDistance != 0 && palette.size() < 255) {
                palette.push_back(c);
                best = palette.size() - 1;
            }
            indices.push_back(static_cast<std::uint8_t>(best));
        }
    // The header promises 256 entries, so the unused ones are filled with black, index 255 among
    // them.
    palette.resize(256, qRgb(0, 0, 0));
    auto le16 = [](std::string& out, int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    std::string gif = "GIF89a";
    le16(gif, image.width());
    le16(gif, image.height());
    gif += std::string("\xF7\x00\x00", 3); // a global table of 256 colours
    for (const QRgb c : palette) {
        gif += static_cast<char>(qRed(c));
        gif += static_cast<char>(qGreen(c));
        gif += static_cast<char>(qBlue(c));
    }
    gif += std::string("\x21\xF9\x04\x01\x00\x00\xFF\x00", 8); // transparent index 255
    gif += '\x2C';
    le16(gif, 0);
    le16(gif, 0);
    le16(gif, image.width());
    le16(gif, image.height());
    gif += '\x00';
    gif += '\x08'; // minimum code size
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs 9-bit codes with the lowest bit first and writes each full byte. Code 256 writes 00
    // and leaves a single 1 bit; index 5 after it makes 1 + (5 << 1) = 11 and writes 0B. At most 7
    // bits wait between calls, so 32 bits are ample.
    const auto put = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 9;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // With a minimum code size of 8, code 256 clears the decoder's table and 257 ends the data.
    put(256);
    int sinceClear = 0;
    for (const std::uint8_t index : indices) {
        // After a clear, each literal but the first adds a table entry, from 258 on. 254 literals
        // fill it up to 510, so a clear here comes before the table is full and codes would need
        // 10 bits.
        if (sinceClear == 254) {
            put(256);
            sinceClear = 0;
        }
        put(index);
        ++sinceClear;
    }
    put(257);
    // The last bits are padded with zeros to a whole byte.
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    // GIF data goes in blocks of at most 255 bytes, each behind its length: 600 bytes make blocks
    // of 255, 255 and 90.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        gif += static_cast<char>(n);
        gif += data.substr(at, n);
    }
    // A block of length zero ends the data, and the byte after it ends the file.
    gif += '\x00';
    gif += '\x3B';
    return gif;
}

// A PNG that claims any size but holds no pixel: it is 45 bytes long whatever width and height
// say.
std::string PngDeclaring(int width, int height)
{
    std::string chunk = "IHDR";
    PutBigEndian(chunk, static_cast<std::uint32_t>(width));
    PutBigEndian(chunk, static_cast<std::uint32_t>(height));
    chunk += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1A\n";
    // The length counts the 13 data bytes only, while the checksum also covers the chunk's type.
    // That is why chunk begins with IHDR.
    PutBigEndian(png, 13);
    png += chunk;
    PutBigEndian(png, Crc32(chunk));
    // An empty data chunk, where readers stop reading the header.
    PutBigEndian(png, 0);
    png += "IDAT";
    PutBigEndian(png, Crc32("IDAT"));
    return png;
}

// An image for libheif's encoders: the picture's RGBA rows copied into an interleaved plane.
heif_image* HeifImage(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    heif_image* made = nullptr;
    heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &made);
    heif_image_add_plane(made, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(made, heif_channel_interleaved, &stride);
    // Copied row by row, because the plane's stride may be larger than the four bytes per pixel of
    // a row.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgba.constScanLine(y), static_cast<std::size_t>(rgba.width()) * 4);
    // The caller owns the image and must release it with heif_image_release.
    return made;
}

std::string Heif(const QImage& image, bool avif, int orientation, const QImage* thumbnail)
{
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder);
    std::string out;
    // Without an encoder for the format, the function returns an empty string.
    if (encoder) {
        heif_encoder_set_lossy_quality(encoder, 90);
        // The results of these two calls are ignored, since an encoder need not know both
        // parameter names.
        heif_encoder_set_parameter(encoder, "speed", "8");
        heif_encoder_set_parameter(encoder, "preset", "ultrafast");
        heif_image* picture = HeifImage(image);
        heif_encoding_options* options = heif_encoding_options_alloc();
        // libheif numbers orientations as EXIF does, with 1 for upright.
        options->image_orientation = static_cast<heif_orientation>(orientation);
        heif_image_handle* primary = nullptr;
        heif_context_encode_image(context, picture, encoder, options, &primary);
        if (thumbnail && primary) {
            // libheif makes no thumbnail of an image that already fits its box: given one pixel
            // more, it scales it back to the size asked for.
            const int side = std::max(thumbnail->width(), thumbnail->height());
            // For 160 x 120 the side is 160, so the picture is enlarged to 161 x 121 and the box
            // of 160 makes libheif scale it down again.
            heif_image* own = HeifImage(thumbnail->scaled(thumbnail->size() * (side + 1) / side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            heif_image_handle* made = nullptr;
            heif_context_encode_thumbnail(context, own, primary, encoder, options, side, &made);
            if (made)
                heif_image_handle_release(made);
            heif_image_release(own);
        }
        if (primary)
            heif_image_handle_release(primary);
        heif_encoding_options_free(options);
        heif_image_release(picture);
        heif_encoder_release(encoder);
        // The leading 1 is the version of the writer interface. The callback appends to the string
        // whose address is passed to heif_context_write.
        heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                               static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
                               return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                           }};
        heif_context_write(context, &writer, &out);
    }
    heif_context_free(context);
    return out;
}

std::string Ico(const QImage& image)
{
    return Encode(image, "ICO");
}

std::string Ico(const std::vector<QImage>& images)
{
    // Qt writes an icon of one image: a 6-byte header, one 16-byte entry, the image's data.
    std::string header("\0\0\1\0", 4);
    U16(header, static_cast<std::uint16_t>(images.size()));
    std::string entries;
    std::string data;
    // The first picture's data begins behind the header and all entries: with three images at 6 +
    // 48 = 54.
    const std::size_t start = 6 + 16 * images.size();
    for (const QImage& image : images) {
        const std::string single = Ico(image);
        // The first 12 bytes of an entry, which end with the data's length, hold for the joint
        // file too. Only the last four, the offset, change: it is start plus the data gathered so
        // far.
        std::string entry = single.substr(6, 12);
        U32(entry, static_cast<std::uint32_t>(start + data.size()));
        entries += entry;
        // Skips the single icon's header and entry, 6 + 16 bytes.
        data += single.substr(22);
    }
    return header + entries + data;
}

namespace {

// An enhanced metafile of 100 x 100 device units around the given records.
std::string EmfAround(const std::string& records, std::uint32_t recordCount)
{
    // The end record is built first because the header states the size of the whole file.
    std::string eof;
    U32(eof, 14);
    U32(eof, 20);
    U32(eof, 0);
    U32(eof, 16);
    U32(eof, 20);

    // Must equal the number of bytes written to header below, as the first record is found behind
    // it.
    const std::uint32_t headerSize = 88;
    std::string header;
    U32(header, 1);
    U32(header, headerSize);
    for (std::uint32_t v : {0u, 0u, 99u, 99u})
        U32(header, v); // bounds in device units
    for (std::uint32_t v : {0u, 0u, 2646u, 2646u})
        U32(header, v); // frame in 0.01 mm
    U32(header, 0x464D4520); // " EMF"
    U32(header, 0x10000);
    U32(header, static_cast<std::uint32_t>(headerSize + records.size() + eof.size()));
    U32(header, recordCount + 2); // with the header and the end
    U16(header, 1);   // handles
    U16(header, 0);   // reserved
    U32(header, 0);   // description length
    U32(header, 0);   // description offset
    U32(header, 0);   // palette entries
    U32(header, 1024); // device size in pixels
    U32(header, 768);
    U32(header, 320); // device size in millimetres
    U32(header, 240);
    return header + records + eof;
}

} // namespace

std::string Emf(int rectangles)
{
    std::string records;
    // EMR_SELECTOBJECT of the stock black brush, then EMR_RECTANGLE.
    U32(records, 37);
    U32(records, 12);
    U32(records, 0x80000004);
    // The rectangles all lie in the same place, so their number changes the work and not the
    // picture. For 3 of them the records take 12 + 3 * 24 = 84 bytes, the file 88 + 84 + 20 = 192,
    // and the header counts 6 records.
    for (int i = 0; i < rectangles; ++i) {
        U32(records, 43);
        U32(records, 24);
        for (std::uint32_t v : {10u, 10u, 90u, 90u})
            U32(records, v);
    }
    return EmfAround(records, static_cast<std::uint32_t>(1 + rectangles));
}

std::string EmfWithPicture(const std::string& picture, int width, int height)
{
    // EMR_STRETCHDIBITS over the whole frame, its bitmap a PNG (BI_PNG) as the record says.
    std::string bits = picture;
    // Records must end on a multiple of four bytes: 70 bytes get two more. The outer remainder
    // keeps 72 bytes from getting four.
    bits.append((4 - bits.size() % 4) % 4, '\0');
    std::string record;
    U32(record, 81);
    // 80 bytes of fixed fields, 40 of bitmap header, then the padded picture. The offsets 80 and
    // 120 below follow from the same layout.
    U32(record, static_cast<std::uint32_t>(80 + 40 + bits.size()));
    for (std::uint32_t v : {0u, 0u, 99u, 99u})
        U32(record, v); // bounds
    U32(record, 0);     // destination x, y
    U32(record, 0);
    U32(record, 0);     // source x, y, width, height
    U32(record, 0);
    U32(record, static_cast<std::uint32_t>(width));
    U32(record, static_cast<std::uint32_t>(height));
    U32(record, 80);    // the bitmap's header: where and how long
    U32(record, 40);
    U32(record, 120);   // its bits
    // The picture's true length, without the padding.
    U32(record, static_cast<std::uint32_t>(picture.size()));
    U32(record, 0);          // DIB_RGB_COLORS
    U32(record, 0x00CC0020); // SRCCOPY
    U32(record, 100);   // destination width, height
    U32(record, 100);
    U32(record, 40);    // BITMAPINFOHEADER
    U32(record, static_cast<std::uint32_t>(width));
    U32(record, static_cast<std::uint32_t>(height));
    U16(record, 1);
    U16(record, 0);
    U32(record, 5);     // BI_PNG
    U32(record, static_cast<std::uint32_t>(picture.size()));
    for (int i = 0; i < 4; ++i)
        U32(record, 0);
    return EmfAround(record + bits, 1);
}

std::string Wmf(const std::string& text, int rectangles)
{
    std::string records;
    // META_RECTANGLE: bottom, right, top, left.
    for (int i = 0; i < rectangles; ++i) {
        // Sizes in a WMF count 16-bit words: two for the size, one for the function and four
        // coordinates make 7.
        U32(records, 7);
        U16(records, 0x041B);
        for (std::uint16_t v : {90, 90, 10, 10})
            U16(records, static_cast<std::uint16_t>(v - i % 7));
    }
    if (!text.empty()) {
        // META_TEXTOUT: length, the string padded to whole words, y, x.
        std::string padded = text;
        if (padded.size() % 2)
            padded += '\0';
        // Size and function, the length, the padded string, then y and x: "abc" is padded to 4
        // bytes and gives 3 + 1 + 2 + 2 = 8 words.
        U32(records, static_cast<std::uint32_t>(3 + 1 + padded.size() / 2 + 2));
        U16(records, 0x0521);
        // The length without the padding byte, which is not part of the text.
        U16(records, static_cast<std::uint16_t>(text.size()));
        records += padded;
        U16(records, 50);
        U16(records, 20);
    }
    U32(records, 3); // META_EOF
    U16(records, 0);

    std::string meta;
    U16(meta, 1);      // in memory
    U16(meta, 9);      // header words
    U16(meta, 0x0300); // version
    // Counts the 18 bytes of this header and the records, but not the placeable header before it.
    U32(meta, static_cast<std::uint32_t>((18 + records.size()) / 2));
    U16(meta, 0);      // objects
    // An upper bound: a rectangle takes 7 words and the text record 6 plus half the text, rounded
    // up.
    U32(meta, static_cast<std::uint32_t>(7 + text.size())); // largest record in words (at most)
    U16(meta, 0);

    std::string placeable;
    U32(placeable, 0x9AC6CDD7);
    U16(placeable, 0);
    for (std::uint16_t v : {0, 0, 100, 100})
        U16(placeable, v);
    U16(placeable, 96);
    U32(placeable, 0);
    // The checksum is the exclusive or of the ten words before it, so it must be taken once all
    // other fields are written.
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(placeable[i]) | static_cast<unsigned char>(placeable[i + 1]) << 8);
    U16(placeable, checksum);
    return placeable + meta + records;
}

std::string ProgressiveJpeg(const QImage& image, int extraScans)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    std::string jpeg = bytes.toStdString();
    // The last scan, from its SOS marker up to the end marker, repeated: a scan bomb.
    const auto lastScan = jpeg.rfind("\xFF\xDA");
    const auto end = jpeg.rfind("\xFF\xD9");
    // Without both markers in order there is no scan to repeat, and the file is returned as Qt
    // wrote it.
    if (lastScan == std::string::npos || end == std::string::npos || end < lastScan)
        return jpeg;
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string repeated;
    repeated.reserve(scan.size() * static_cast<std::size_t>(extraScans));
    for (int i = 0; i < extraScans; ++i)
        repeated += scan;
    // Inserted before the end marker, since a decoder stops reading there.
    return jpeg.insert(end, repeated);
}

// Red top left, green top right and blue elsewhere: each of the eight EXIF orientations puts the
// two marks in a different pair of corners, so a test can tell them apart.
QImage CornerMarked(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 3, height / 3, QColor(255, 0, 0));
    // Measured from the right edge, so that the mark touches it at any width: with 100 it covers
    // 67 to 99.
    painter.fillRect(width - width / 3, 0, width / 3, height / 3, QColor(0, 200, 0));
    return image;
}

std::string JpegWithExif(const QImage& image, int orientation, bool damaged)
{
    // The explicit length keeps the two nulls. "II" starts the TIFF part, little-endian, and the
    // offsets in it count from there, not from "Exif".
    std::string exif("Exif\0\0II", 8);
    U16(exif, 42);
    U32(exif, 8); // the first IFD follows the header
    U16(exif, 1);
    U16(exif, 0x0112); // Orientation, SHORT, one value
    U16(exif, 3);
    U32(exif, 1);
    U16(exif, static_cast<std::uint16_t>(orientation));
    // A SHORT fills only half of the entry's four-byte value field.
    U16(exif, 0);
    U32(exif, 0); // no next IFD
    if (damaged)
        exif.resize(17); // the entry is cut off
    std::string segment = "\xFF\xE1";
    // Big-endian, unlike the Exif data itself, and counting its own two bytes: 32 bytes of Exif
    // give 00 22.
    segment += static_cast<char>((exif.size() + 2) >> 8);
    segment += static_cast<char>((exif.size() + 2) & 0xFF);
    segment += exif;
    std::string jpeg = Jpeg(image, 95);
    // Right behind the start marker, ahead of the segments Qt wrote.
    return jpeg.insert(2, segment);
}

std::string JpegWithThumbnail(const QImage& image, const QImage& thumbnail, int orientation, int ownOrientation,
                              const std::string* thumbnailBytes)
{
    // Given bytes replace the encoded thumbnail and are stored unchecked, so they need not be a
    // JPEG.
    const std::string small = thumbnailBytes ? *thumbnailBytes : Jpeg(thumbnail, 95);
    // An own orientation of 0 means that the thumbnail gets no such entry.
    const std::uint16_t ifd1Entries = ownOrientation ? 4 : 3;
    // Offsets from "II": header 8, entry count 2, one entry 12, next offset 4, so the second IFD
    // is at 26. With three entries the thumbnail follows at 26 + 2 + 36 + 4 = 68, with four at 80.
    // Any change to the entries below must be matched here.
    const std::uint32_t ifd1 = 8 + 2 + 12 + 4;
    const std::uint32_t data = ifd1 + 2 + 12u * ifd1Entries + 4;
    std::string exif("Exif\0\0II", 8);
    U16(exif, 42);
    U32(exif, 8);
    U16(exif, 1); // IFD0: the photo's orientation
    U16(exif, 0x0112);
    U16(exif, 3);
    U32(exif, 1);
    U16(exif, static_cast<std::uint16_t>(orientation));
    U16(exif, 0);
    U32(exif, ifd1);
    U16(exif, ifd1Entries); // IFD1: the thumbnail
    U16(exif, 0x0103); // Compression: JPEG
    U16(exif, 3);
    U32(exif, 1);
    U16(exif, 6);
    U16(exif, 0);
    U16(exif, 0x0201); // JPEGInterchangeFormat
    U16(exif, 4);
    U32(exif, 1);
    U32(exif, data);
    U16(exif, 0x0202); // JPEGInterchangeFormatLength
    U16(exif, 4);
    U32(exif, 1);
    U32(exif, static_cast<std::uint32_t>(small.size()));
    if (ownOrientation) {
        U16(exif, 0x0112);
        U16(exif, 3);
        U32(exif, 1);
        U16(exif, static_cast<std::uint16_t>(ownOrientation));
        U16(exif, 0);
    }
    U32(exif, 0);
    exif += small;
    std::string segment = "\xFF\xE1";
    // The length has two bytes, so the Exif data with its thumbnail must not exceed 65533 bytes.
    segment += static_cast<char>((exif.size() + 2) >> 8);
    segment += static_cast<char>((exif.size() + 2) & 0xFF);
    segment += exif;
    std::string jpeg = Jpeg(image, 95);
    return jpeg.insert(2, segment);
}

std::string JpegWithDamagedData()
{
    std::string jpeg = Jpeg(Pattern(64, 48, QColor(0x42A5F5)));
    const auto sos = FindMarker(jpeg, 0xDA);
    // Behind the marker come two bytes of length, the component count and the first component's
    // id, which puts its table byte at 6. The size in the frame header stays intact.
    if (sos != std::string::npos)
        jpeg[sos + 6] = 0x33; // first component: DC and AC table 3, never defined
    return jpeg;
}

std::string JpegDeclaring(int width, int height)
{
    std::string jpeg = Jpeg(Pattern(16, 16, QColor(0x66BB6A)));
    const auto sof = FindMarker(jpeg, 0xC0);
    if (sof != std::string::npos) {
        // Behind the marker come two bytes of length and one of precision, then height before
        // width, high byte first: 5000 is written as 13 88. The coded data remains that of 16 x 16
        // pixels.
        jpeg[sof + 5] = static_cast<char>(height >> 8);
        jpeg[sof + 6] = static_cast<char>(height & 0xFF);
        jpeg[sof + 7] = static_cast<char>(width >> 8);
        jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    }
    return jpeg;
}

std::shared_ptr<const QImage> Rendered(const pellarino::TPicture& picture, QSize size)
{
    // A render that can be had at once is returned. Only a null one leads to decoding the source
    // and asking again.
    if (auto render = picture.RenderedFromSource(size))
        return render;
    // Held while the render is made from it: the source lives as long as a render needs it.
    const auto source = picture.DecodeSource(size);
    return picture.RenderedFromSource(size);
}

} // namespace fixtures
