// SPDX-License-Identifier: GPL-2.0-or-later
#include "SharedThumbnails.h"

#include "Limits.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <zlib.h>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A regular file's bytes, read without blocking on anything else of that name.
bool ReadSmallFile(const std::string& path, QByteArray& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxThumbnailBytes;
    if (ok) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (ok && done < bytes.size()) {
            const auto n = ::pread(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    ::close(fd);
    return ok;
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

QImage ReadThumbnail(const std::string& file, const std::string& uri, long long modified, long long size, QSize target)
{
    QByteArray bytes;
    if (!ReadSmallFile(file, bytes))
        return QImage();
    // Nothing is decoded for another photo's thumbnail or a stale one.
    const auto texts = PngTexts(bytes);
    const auto text = [&texts](const char* key) {
        const auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    };
    if (text("Thumb::URI") != uri || text("Thumb::MTime") != std::to_string(modified))
        return QImage();
    if (const std::string stored = text("Thumb::Size"); !stored.empty() && stored != std::to_string(size))
        return QImage();
    QBuffer buffer(&bytes);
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

// The folder, and its parents as far as needed, only the user may enter.
bool MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    const auto slash = path.rfind('/');
    if (errno != ENOENT || slash == std::string::npos || slash == 0)
        return false;
    return MakeFolder(path.substr(0, slash)) && (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

} // namespace

std::string TSharedThumbnails::UserFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/thumbnails";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/thumbnails";
    return std::string();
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
    if (!MakeFolder(folder))
        return;
    const std::string uri = GlibUri(absolutePath);
    const std::string target = folder + "/" + NameOf(uri);
    // One that belongs to the photo as it is now stays.
    if (QByteArray there; ReadSmallFile(target, there)) {
        const auto texts = PngTexts(there);
        const auto uriThere = texts.find("Thumb::URI");
        const auto timeThere = texts.find("Thumb::MTime");
        if (uriThere != texts.end() && uriThere->second == uri && timeThere != texts.end() &&
            timeThere->second == std::to_string(modified))
            return;
    }
    // A name of its own per writer: several workers may write the same photo's thumbnail.
    static std::atomic<unsigned> counter{0};
    const std::string temporary = target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    QImage small = shown.scaled(kWrittenSide, kWrittenSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // On the image, not the writer: the writer's text interface splits keys at their first colon.
    small.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
    small.setText(QStringLiteral("Thumb::MTime"), QString::number(modified));
    small.setText(QStringLiteral("Thumb::Size"), QString::number(size));
    small.setText(QStringLiteral("Software"), QStringLiteral("Pellarino"));
    QFile file;
    bool ok = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    if (ok) {
        QImageWriter writer(&file, "png");
        // zlib's fastest level: written for every photo decoded whole, often on the worker a
        // turned card waits for, and a thumbnail is small however it is packed.
        writer.setCompression(1);
        ok = writer.write(small) && file.flush();
        file.close();
    } else {
        ::close(fd);
    }
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0)
        ::unlink(temporary.c_str());
}

} // namespace pellarino
