// SPDX-License-Identifier: GPL-2.0-or-later
#include "SharedThumbnails.h"

#include "FileSystem.h"
#include "Limits.h"
#include "PictureDecoding.h"
#include "SafeFile.h"
#include "XdgFolders.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <zlib.h>

namespace pellarino {

namespace {

// The standard's sizes: the longer side of a thumbnail in each folder.
struct TFolder {
    const char* Name;
    int Side;
};
constexpr TFolder kFolders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

std::string NameOf(const std::string& uri)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString() + ".png";
}

// A thumbnail, read by the decoders: null when there is none, or it does not serve.
QImage ReadThumbnailFile(const std::string& path, const std::string& uri, long long modified, long long size, QSize target)
{
    try {
        const TPictureFile file(path, {});
        if (file.Size() > kMaxThumbnailBytes)
            return QImage();
        TDecodeTask task;
        task.Step = TDecodeTask::TStep::SharedThumbnail;
        task.Kind = TPictureKind::Png;
        task.Target = target;
        task.Uri = uri;
        task.Modified = modified;
        task.FileSize = size;
        TDecodeAnswer answer = DecodeFile(file, task, nullptr);
        // The photo's size comes as the texts the desktop's thumbnails carry it in.
        if (!answer.Image.isNull() && answer.Whole.isValid() && answer.Whole != answer.Image.size()) {
            answer.Image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(answer.Whole.width()));
            answer.Image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(answer.Whole.height()));
        }
        return answer.Image;
    } catch (const EPictureFailure&) {
        return QImage();
    }
}

void AppendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char* type, const std::string& data)
{
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    AppendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start))));
}

// A PNG of the picture, 8-bit RGBA, with its text chunks, written here rather than with Qt's
// writer: that looks through every image-format plugin for one that writes PNG, loading each
// (and their decoders) into the game. Stored, not packed: a thumbnail is read at every start,
// one for each card, and inflating a packed one took most of a card's time there; packing took
// a good part of a first start's too. A stored one is at most 256 KiB. Empty on a failure.
std::string PngOf(const QImage& picture, std::initializer_list<std::pair<const char*, std::string>> texts)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return {};
    std::string rows;
    rows.reserve(static_cast<std::size_t>(rgba.height()) * (1 + 4 * static_cast<std::size_t>(rgba.width())));
    for (int y = 0; y < rgba.height(); ++y) {
        rows += '\0'; // no filter
        rows.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), 4 * static_cast<std::size_t>(rgba.width()));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), 0) != Z_OK)
        return {};
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(rgba.width()));
    AppendBigEndian(header, static_cast<std::uint32_t>(rgba.height()));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    AppendChunk(png, "IHDR", header);
    for (const auto& [key, value] : texts)
        AppendChunk(png, "tEXt", std::string(key) + '\0' + value);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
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
            QImage image = ReadThumbnailFile(FFolder + "/" + folder.Name + "/" + NameOf(uri), uri, modified, size, target);
            if (!image.isNull())
                return image;
        }
    }
    return QImage();
}

void TSharedThumbnails::Write(const std::string& absolutePath, long long modified, long long size, const QImage& shown,
                              QSize whole) const
{
    if (FFolder.empty() || std::max(shown.width(), shown.height()) < kWrittenSide)
        return;
    const std::string uri = GlibUri(absolutePath);
    if (!whole.isValid() || whole.isEmpty())
        whole = shown.size();
    for (const TFolder& written : {kFolders[0], kFolders[1]}) {
        const std::string folder = FFolder + "/" + written.Name;
        if (!MakeFolders(folder))
            return;
        const std::string target = folder + "/" + NameOf(uri);
        // One that belongs to the photo as it is now stays (the decoders tell).
        if (!ReadThumbnailFile(target, uri, modified, size, QSize(1, 1)).isNull())
            continue;
        const QImage small = shown.scaled(written.Side, written.Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const std::string png = PngOf(small, {{"Thumb::URI", uri},
                                              {"Thumb::MTime", std::to_string(modified)},
                                              {"Thumb::Size", std::to_string(size)},
                                              {"Thumb::Image::Width", std::to_string(whole.width())},
                                              {"Thumb::Image::Height", std::to_string(whole.height())},
                                              {"Software", "Pellarino"}});
        // Under a temporary name of its own, then renamed: several workers may write the same
        // photo's thumbnail, and a reader never meets half a file.
        if (!png.empty())
            WriteCacheFile(target, png);
    }
}

} // namespace pellarino
