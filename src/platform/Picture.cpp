#include "Picture.h"

#include "Errors.h"
#include "JpegDecoder.h"
#include "MetafileConverter.h"
#include "PictureCache.h"
#include "SafeFile.h"
#include "Text.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

std::shared_ptr<const QImage> TPicture::Rendered(QSize size) const
{
    const std::string key = FIdentity + '|' + std::to_string(size.width()) + 'x' + std::to_string(size.height());
    return TPictureCache::Instance().Get(key, [&] { return Decode(size); });
}

namespace {

[[noreturn]] void CannotOpen(const std::string& shownName)
{
    throw EError("EFOpenError", FormatMessage("Datei %s kann nicht geöffnet werden", shownName));
}

// An open regular file. Opening never blocks, so a FIFO or device of the name is refused
// rather than waited for.
class TOpenFile {
public:
    TOpenFile(const std::string& localPath, const std::string& shownName)
    {
        const int fd = ::open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            CannotOpen(shownName);
        if (::fstat(fd, &FStat) != 0 || !S_ISREG(FStat.st_mode)) {
            ::close(fd);
            CannotOpen(shownName);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        FFile = ::fdopen(fd, "rb");
        if (!FFile) {
            ::close(fd);
            CannotOpen(shownName);
        }
    }
    ~TOpenFile() { std::fclose(FFile); }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;

    std::FILE* File() const { return FFile; }
    int Fd() const { return ::fileno(FFile); }
    long long Size() const { return static_cast<long long>(FStat.st_size); }

    std::string Identity(const std::string& localPath) const
    {
        return localPath + '|' + std::to_string(FStat.st_size) + '|' + std::to_string(FStat.st_mtim.tv_sec) + '.' +
               std::to_string(FStat.st_mtim.tv_nsec) + '|' + std::to_string(FStat.st_ino);
    }

    std::string ReadAll() const
    {
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(std::max(0LL, Size())));
        const auto n = std::fread(bytes.data(), 1, bytes.size(), FFile);
        bytes.resize(n);
        return bytes;
    }

private:
    std::FILE* FFile = nullptr;
    struct stat FStat {};
};

void CheckDeclaredSize(long long width, long long height, const std::string& shownName)
{
    if (width * height * 4 > kMaxPictureBytes)
        throw EError("EInvalidGraphic", "Das Bild " + shownName + " ist mit " + std::to_string(width) + " × " +
                                            std::to_string(height) + " Bildpunkten zu groß");
}

QImage Stretched(const QImage& image, QSize size)
{
    if (image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

class TJpegPicture final : public TPicture {
public:
    TJpegPicture(std::string localPath, std::string shownName, std::string identity)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)) {}

    QImage Decode(QSize size) const override
    {
        TOpenFile file(FLocalPath, FShownName);
        QImage image;
        int code = 0;
        if (!DecodeJpeg(file.File(), size, image, code))
            throw EError("EJPEG", FormatMessage("JPEG-Fehler #%d", code));
        return Stretched(image, size);
    }
};

class TRasterPicture final : public TPicture {
public:
    TRasterPicture(std::string localPath, std::string shownName, std::string identity, QByteArray format, std::string invalid)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)), FFormat(std::move(format)),
          FInvalid(std::move(invalid)) {}

    QImage Decode(QSize size) const override
    {
        TOpenFile file(FLocalPath, FShownName);
        QFile device;
        device.open(file.Fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        QImageReader reader(&device, FFormat);
        // For an icon, the smallest image that still covers the control, else the largest.
        if (FFormat == "ico") {
            int best = 0;
            long long bestArea = -1;
            bool bestCovers = false;
            for (int i = 0; i < reader.imageCount(); ++i) {
                if (!reader.jumpToImage(i))
                    break;
                const QSize s = reader.size();
                const long long area = static_cast<long long>(s.width()) * s.height();
                const bool covers = s.width() >= size.width() && s.height() >= size.height();
                if (bestArea < 0 || (covers && (!bestCovers || area < bestArea)) || (!covers && !bestCovers && area > bestArea)) {
                    best = i;
                    bestArea = area;
                    bestCovers = covers;
                }
            }
            reader.jumpToImage(best);
        }
        QImage image = reader.read();
        if (image.isNull())
            throw EError("EInvalidGraphic", FInvalid);
        return Stretched(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), size);
    }

private:
    QByteArray FFormat;
    std::string FInvalid;
};

class TMetafilePicture final : public TPicture {
public:
    TMetafilePicture(std::string localPath, std::string shownName, std::string identity, QByteArray svg)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)), FSvg(std::move(svg)) {}

    QImage Decode(QSize size) const override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QSvgRenderer renderer(FSvg);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        return image;
    }

private:
    QByteArray FSvg;
};

TPictureRef LoadMetafile(const std::string& localPath, const std::string& shownName, bool enhanced)
{
    const std::string invalid = "Metadatei ist ungültig";
    TOpenFile file(localPath, shownName);
    if (file.Size() > kMaxPictureBytes)
        throw EError("EInvalidGraphic", invalid);
    const std::string bytes = file.ReadAll();
    std::string svg;
    const auto result = enhanced ? ConvertEmfToSvg(bytes, kMetafileTimeoutMs, svg) : ConvertWmfToSvg(bytes, kMetafileTimeoutMs, svg);
    if (result == TConvertResult::TimedOut)
        throw EError("EInvalidGraphic", "Die Metadatei " + shownName + " lässt sich nicht in angemessener Zeit lesen");
    QByteArray data = QByteArray::fromStdString(svg);
    if (result != TConvertResult::Ok || !QSvgRenderer(data).isValid())
        throw EError("EInvalidGraphic", invalid);
    return std::make_shared<TMetafilePicture>(localPath, shownName, file.Identity(localPath), std::move(data));
}

class TMemoryPicture final : public TPicture {
public:
    explicit TMemoryPicture(QImage image, std::string identity)
        : TPicture(std::string(), std::string(), std::move(identity)), FImage(std::move(image)) {}

    QImage Decode(QSize size) const override { return Stretched(FImage, size); }

private:
    QImage FImage;
};

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

TPictureRef PictureFromImage(const QImage& image)
{
    return std::make_shared<TMemoryPicture>(image, "memory:" + std::to_string(image.cacheKey()));
}

TPictureRef LoadPicture(std::string_view storedPath)
{
    const std::string shownName = BytesToUtf8(storedPath);
    const std::string localPath = ToLocalPath(storedPath);
    const std::string name = FileNamePart(shownName);
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const std::string ext = LowerAscii(extension);

    if (ext == "jpg" || ext == "jpeg") {
        TOpenFile file(localPath, shownName);
        TJpegHeader header;
        int code = 0;
        if (!ReadJpegHeader(file.File(), header, code))
            throw EError("EJPEG", FormatMessage("JPEG-Fehler #%d", code));
        CheckDeclaredSize(header.Width, header.Height, shownName);
        return std::make_shared<TJpegPicture>(localPath, shownName, file.Identity(localPath));
    }
    if (ext == "bmp" || ext == "ico") {
        const bool icon = ext == "ico";
        const std::string invalid = icon ? "Symbol ist ungültig" : "Bitmap ist ungültig";
        TOpenFile file(localPath, shownName);
        QFile device;
        device.open(file.Fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        QImageReader reader(&device, icon ? "ico" : "bmp");
        if (!reader.canRead())
            throw EError("EInvalidGraphic", invalid);
        // An icon's directory holds sizes of at most 256 x 256, so only a bitmap's is checked.
        if (!icon) {
            const QSize size = reader.size();
            if (!size.isValid() || size.isEmpty())
                throw EError("EInvalidGraphic", invalid);
            CheckDeclaredSize(size.width(), size.height(), shownName);
        }
        return std::make_shared<TRasterPicture>(localPath, shownName, file.Identity(localPath), icon ? "ico" : "bmp", invalid);
    }
    if (ext == "emf" || ext == "wmf")
        return LoadMetafile(localPath, shownName, ext == "emf");

    throw EError("EInvalidGraphic", FormatMessage("Unbekannte Bilddateierweiterung (.%s)", extension));
}

} // namespace pellarino
