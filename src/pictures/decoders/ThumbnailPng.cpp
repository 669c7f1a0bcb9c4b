// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThumbnailPng.h"

#include "Limits.h"

#include <QBuffer>
#include <QImageReader>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <zlib.h>

namespace pellarino {

namespace {

// Turns the bytes of a thumbnail PNG into an image in two stages, the cheap one first. The text
// chunks are walked by hand into a map, and the map is compared with the photo's URI, modification
// time and size. Only a match goes on to Qt's PNG reader, which checks the declared size before it
// decodes pixels. Malformed chunks or texts are skipped or end the walk, so they surface as a
// mismatch and a null image.
std::uint32_t BigEndian(const char* p)
{
    // Through unsigned char, since a plain char of 0x80 or more may be negative and would spoil
    // the sum.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | u[3];
}

// A compressed text, inflated to at most kMaxText bytes (a URI's length is bounded; a text that
// inflates beyond it is no thumbnail key worth reading).
constexpr std::size_t kMaxText = 16384;

std::optional<std::string> Inflated(std::string_view compressed)
{
    // Zeroed because inflateInit reads the allocator fields; null there selects zlib's own.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string out(kMaxText, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH in one call reaches Z_STREAM_END only if the whole text fits: one of 20000 bytes
    // gives no text, not a cut one.
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t made = out.size() - stream.avail_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    out.resize(made);
    return out;
}

// The text chunks (tEXt, zTXt, iTXt) before the picture data. Qt's text interface splits keys
// at their first colon, so "Thumb::URI" is read here.
std::map<std::string, std::string> PngTexts(const QByteArray& png)
{
    std::map<std::string, std::string> texts;
    if (png.size() < 8 || std::memcmp(png.constData(), "\x89PNG\r\n\x1A\n", 8) != 0)
        return texts;
    // A chunk is 12 bytes besides its data: length, type and a trailing checksum, which is not
    // compared here.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian(png.constData() + at);
        const std::string_view type(png.constData() + at + 4, 4);
        // The loop condition keeps the subtraction from going negative. With 100 bytes and at = 8,
        // a length of 80 just fits and 81 ends the walk.
        if (type == "IDAT" || length > static_cast<std::uint32_t>(png.size() - at - 12))
            break;
        const std::string_view data(png.constData() + at + 8, length);
        const auto zero = data.find('\0');
        // Without a zero byte there is no end of a keyword, so the chunk is passed over.
        if (zero == std::string_view::npos) {
        } else if (type == "tEXt") {
            texts[std::string(data.substr(0, zero))] = std::string(data.substr(zero + 1));
        } else if (type == "zTXt" && zero + 1 < data.size()) {
            // Keyword, compression method, the compressed text.
            if (auto text = Inflated(data.substr(zero + 2)))
                texts[std::string(data.substr(0, zero))] = std::move(*text);
        } else if (type == "iTXt" && zero + 2 < data.size()) {
            // Keyword, compression flag and method, language and translated keyword, the text.
            const bool compressed = data[zero + 1] != 0;
            // With the keyword "Thumb::URI" zero is 10, the flag stands at 11, the method at 12
            // and the language starts at 13.
            const auto language = data.find('\0', zero + 3);
            const auto translated = language == std::string_view::npos ? language : data.find('\0', language + 1);
            if (translated == std::string_view::npos) {
            } else if (!compressed) {
                texts[std::string(data.substr(0, zero))] = std::string(data.substr(translated + 1));
            } else if (auto text = Inflated(data.substr(translated + 1))) {
                texts[std::string(data.substr(0, zero))] = std::move(*text);
            }
        }
        at += 12 + static_cast<qsizetype>(length);
    }
    return texts;
}

// A missing key reads the same as an empty text.
std::string Text(const std::map<std::string, std::string>& texts, const char* key)
{
    const auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
}

// Numbers are compared as decimal text, so a missing time or one with a fraction never matches;
// only the size may be absent.
bool Belongs(const std::map<std::string, std::string>& texts, const std::string& uri, long long modified, long long size)
{
    if (Text(texts, "Thumb::URI") != uri || Text(texts, "Thumb::MTime") != std::to_string(modified))
        return false;
    const std::string stored = Text(texts, "Thumb::Size");
    return stored.empty() || stored == std::to_string(size);
}

// A side a text tells: digits only, as the standard writes it; else 0.
int ToldSide(const std::string& text)
{
    int side = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    // "12px" stops before the end and gives 0, as do an empty text, an overflow and "-5".
    return error == std::errc() && end == text.data() + text.size() && side > 0 ? side : 0;
}

} // namespace

QImage ReadThumbnail(QByteArray bytes, const std::string& uri, long long modified, long long size, QSize target,
                     QSize& photoSize)
{
    photoSize = QSize();
    // Nothing is decoded for another photo's thumbnail or a stale one.
    const auto texts = PngTexts(bytes);
    if (!Belongs(texts, uri, modified, size))
        return QImage();
    const int width = ToldSide(Text(texts, "Thumb::Image::Width"));
    const int height = ToldSide(Text(texts, "Thumb::Image::Height"));
    // Set before the pixels are looked at, so the caller can get the photo's size even with a null
    // image.
    if (width > 0 && height > 0 && WithinPixelLimit(width, height))
        photoSize = QSize(width, height);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Comes from the PNG's header. Both sides must cover: for a target of 256 x 256, a 256 x 171
    // thumbnail is refused.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > 1024 || declared.height() > 1024 || declared.width() < target.width() ||
        declared.height() < target.height())
        return QImage();
    QImage image = reader.read();
    if (image.isNull() || image.size() != declared)
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}


} // namespace pellarino
