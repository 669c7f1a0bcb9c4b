// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <cstdint>

namespace fixtures {

namespace {

std::string Encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes.toStdString();
}

void U16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void U32(std::string& out, std::uint32_t v)
{
    U16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    U16(out, static_cast<std::uint16_t>(v >> 16));
}

// The offset of a JPEG marker segment (FF xx) after the start of image, or npos.
std::size_t FindMarker(const std::string& jpeg, unsigned char marker)
{
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
        if (static_cast<unsigned char>(jpeg[pos + 1]) == marker)
            return pos;
        const auto length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]));
        pos += 2 + length;
    }
    return std::string::npos;
}

} // namespace

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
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
    const std::size_t start = 6 + 16 * images.size();
    for (const QImage& image : images) {
        const std::string single = Ico(image);
        std::string entry = single.substr(6, 12);
        U32(entry, static_cast<std::uint32_t>(start + data.size()));
        entries += entry;
        data += single.substr(22);
    }
    return header + entries + data;
}

std::string Emf(int rectangles)
{
    std::string records;
    // EMR_SELECTOBJECT of the stock black brush, then EMR_RECTANGLE.
    U32(records, 37);
    U32(records, 12);
    U32(records, 0x80000004);
    for (int i = 0; i < rectangles; ++i) {
        U32(records, 43);
        U32(records, 24);
        for (std::uint32_t v : {10u, 10u, 90u, 90u})
            U32(records, v);
    }
    std::string eof;
    U32(eof, 14);
    U32(eof, 20);
    U32(eof, 0);
    U32(eof, 16);
    U32(eof, 20);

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
    U32(header, static_cast<std::uint32_t>(3 + rectangles)); // records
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

std::string Wmf(const std::string& text, int rectangles)
{
    std::string records;
    // META_RECTANGLE: bottom, right, top, left.
    for (int i = 0; i < rectangles; ++i) {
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
        U32(records, static_cast<std::uint32_t>(3 + 1 + padded.size() / 2 + 2));
        U16(records, 0x0521);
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
    U32(meta, static_cast<std::uint32_t>((18 + records.size()) / 2));
    U16(meta, 0);      // objects
    U32(meta, static_cast<std::uint32_t>(7 + text.size())); // largest record in words (at most)
    U16(meta, 0);

    std::string placeable;
    U32(placeable, 0x9AC6CDD7);
    U16(placeable, 0);
    for (std::uint16_t v : {0, 0, 100, 100})
        U16(placeable, v);
    U16(placeable, 96);
    U32(placeable, 0);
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
    if (lastScan == std::string::npos || end == std::string::npos || end < lastScan)
        return jpeg;
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string repeated;
    repeated.reserve(scan.size() * static_cast<std::size_t>(extraScans));
    for (int i = 0; i < extraScans; ++i)
        repeated += scan;
    return jpeg.insert(end, repeated);
}

QImage CornerMarked(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 3, height / 3, QColor(255, 0, 0));
    painter.fillRect(width - width / 3, 0, width / 3, height / 3, QColor(0, 200, 0));
    return image;
}

std::string JpegWithExif(const QImage& image, int orientation, bool damaged)
{
    std::string exif("Exif\0\0II", 8);
    U16(exif, 42);
    U32(exif, 8); // the first IFD follows the header
    U16(exif, 1);
    U16(exif, 0x0112); // Orientation, SHORT, one value
    U16(exif, 3);
    U32(exif, 1);
    U16(exif, static_cast<std::uint16_t>(orientation));
    U16(exif, 0);
    U32(exif, 0); // no next IFD
    if (damaged)
        exif.resize(17); // the entry is cut off
    std::string segment = "\xFF\xE1";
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
    if (sos != std::string::npos)
        jpeg[sos + 6] = 0x33; // first component: DC and AC table 3, never defined
    return jpeg;
}

std::string JpegDeclaring(int width, int height)
{
    std::string jpeg = Jpeg(Pattern(16, 16, QColor(0x66BB6A)));
    const auto sof = FindMarker(jpeg, 0xC0);
    if (sof != std::string::npos) {
        jpeg[sof + 5] = static_cast<char>(height >> 8);
        jpeg[sof + 6] = static_cast<char>(height & 0xFF);
        jpeg[sof + 7] = static_cast<char>(width >> 8);
        jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    }
    return jpeg;
}

} // namespace fixtures
