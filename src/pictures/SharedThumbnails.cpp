// SPDX-License-Identifier: GPL-2.0-or-later
#include "SharedThumbnails.h"

#include "FileSystem.h"
#include "Limits.h"
#include "SafeFile.h"
#include "XdgFolders.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <zlib.h>

namespace pellarino {

namespace {

// The standard's sizes: the longer side of a thumbnail in each folder.
struct TFolder {
    const char* Name;
    int Side;
};
constexpr TFolder kFolders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
// A thumbnail of 1024 x 1024 is a few megabytes as PNG at the very most.
constexpr long long kMaxThumbnailBytes = 8LL << 20;

std::string NameOf(const std::string& uri)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString() + ".png";
}

// A thumbnail file's bytes; none when it is no regular file of a thumbnail's size.
std::optional<QByteArray> ReadThumbnailFile(const std::string& path)
{
    std::string bytes;
    if (ReadRegularFile(path, bytes, kMaxThumbnailBytes) != TFileRead::Read || bytes.empty())
        return std::nullopt;
    return QByteArray::fromStdString(bytes);
}

std::uint32_t BigEndian(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | u[3];
}

// A compressed text, inflated to at most kMaxText bytes (a URI's length is bounded; a text that
// inflates beyond it is no thumbnail key worth reading).
constexpr std::size_t kMaxText = 16384;

std::optional<std::string> Inflated(std::string_view compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string out(kMaxText, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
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
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian(png.constData() + at);
        const std::string_view type(png.constData() + at + 4, 4);
        if (type == "IDAT" || length > static_cast<std::uint32_t>(png.size() - at - 12))
            break;
        const std::string_view data(png.constData() + at + 8, length);
        const auto zero = data.find('\0');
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

// Whether a thumbnail belongs to the photo as it is now: its URI, its modification time and,
// where the thumbnail gives it, its size. For the reader and the writer alike.
bool BelongsToPhoto(const QByteArray& png, const std::string& uri, long long modified, long long size)
{
    const auto texts = PngTexts(png);
    const auto text = [&texts](const char* key) {
        const auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    };
    if (text("Thumb::URI") != uri || text("Thumb::MTime") != std::to_string(modified))
        return false;
    const std::string stored = text("Thumb::Size");
    return stored.empty() || stored == std::to_string(size);
}

QImage ReadThumbnail(const std::string& file, const std::string& uri, long long modified, long long size, QSize target)
{
    auto bytes = ReadThumbnailFile(file);
    // Nothing is decoded for another photo's thumbnail or a stale one.
    if (!bytes || !BelongsToPhoto(*bytes, uri, modified, size))
        return QImage();
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > 1024 || declared.height() > 1024 || declared.width() < target.width() ||
        declared.height() < target.height())
        return QImage();
    QImage image = reader.read();
    if (image.isNull() || image.size() != declared)
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

std::string TSharedThumbnails::UserFolder()
{
    const std::string cache = UserCacheFolder();
    return cache.empty() ? std::string() : cache + "/thumbnails";
}

std::string TSharedThumbnails::GlibUri(const std::string& absolutePath)
{
    // GLib leaves letters, digits and -._~!$&'()*+,=:@/ as they are and escapes every other
    // byte with upper-case hex digits.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : absolutePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~!$&'()*+,=:@/").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

std::string TSharedThumbnails::QtUri(const std::string& absolutePath)
{
    return QUrl::fromLocalFile(QString::fromStdString(absolutePath)).toEncoded().toStdString();
}

QImage TSharedThumbnails::Find(const std::string& absolutePath, long long modified, long long size, QSize target) const
{
    if (FFolder.empty() || target.isEmpty())
        return QImage();
    const std::string uris[] = {GlibUri(absolutePath), QtUri(absolutePath)};
    for (const TFolder& folder : kFolders) {
        if (folder.Side < std::max(target.width(), target.height()))
            continue;
        for (const std::string& uri : uris) {
            if (&uri != &uris[0] && uri == uris[0])
                continue;
            QImage image = ReadThumbnail(FFolder + "/" + folder.Name + "/" + NameOf(uri), uri, modified, size, target);
            if (!image.isNull())
                return image;
        }
    }
    return QImage();
}

void TSharedThumbnails::Write(const std::string& absolutePath, long long modified, long long size, const QImage& shown) const
{
    if (FFolder.empty() || std::max(shown.width(), shown.height()) < kWrittenSide)
        return;
    const std::string folder = FFolder + "/large";
    if (!MakeFolders(folder))
        return;
    const std::string uri = GlibUri(absolutePath);
    const std::string target = folder + "/" + NameOf(uri);
    // One that belongs to the photo as it is now stays.
    if (const auto there = ReadThumbnailFile(target); there && BelongsToPhoto(*there, uri, modified, size))
        return;
    QImage small = shown.scaled(kWrittenSide, kWrittenSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // On the image, not the writer: the writer's text interface splits keys at their first colon.
    small.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
    small.setText(QStringLiteral("Thumb::MTime"), QString::number(modified));
    small.setText(QStringLiteral("Thumb::Size"), QString::number(size));
    small.setText(QStringLiteral("Software"), QStringLiteral("Pellarino"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib's fastest level: written for every photo decoded whole, often on the worker a turned
    // card waits for, and a thumbnail is small however it is packed.
    writer.setCompression(1);
    // Under a temporary name of its own, then renamed: several workers may write the same
    // photo's thumbnail, and a reader never meets half a file.
    if (writer.write(small))
        WriteCacheFile(target, png.toStdString());
}

} // namespace pellarino
