// SPDX-License-Identifier: GPL-2.0-or-later
#include "Picture.h"

#include "Errors.h"
#include "FileLookup.h"
#include "HeifDecoder.h"
#include "JpegDecoder.h"
#include "MetafileConverter.h"
#include "PictureCache.h"
#include "PictureFormats.h"
#include "SafeFile.h"
#include "Text.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace pellarino {

namespace {

// Appends a separator and a number; the keys are built for every card, so this stays cheap.
template <typename TNumber>
void AppendNumber(std::string& out, char separator, TNumber value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += separator;
    out.append(digits, end);
}

std::string RenderKey(const std::string& identity, QSize size)
{
    std::string key;
    key.reserve(identity.size() + 24);
    key.append(identity);
    AppendNumber(key, '|', size.width());
    AppendNumber(key, 'x', size.height());
    return key;
}

bool Covers(const QImage& source, QSize size)
{
    return source.width() >= size.width() && source.height() >= size.height();
}

QImage Stretched(const QImage& image, QSize size)
{
    if (image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The render keeps its source alive, so a resize rescales instead of reading the file again.
struct TRender {
    QImage Image;
    std::shared_ptr<const QImage> Source;
};

std::shared_ptr<const QImage> RenderFrom(const std::shared_ptr<const QImage>& source, const std::string& key, QSize size)
{
    auto render = std::make_shared<const TRender>(TRender{Stretched(*source, size), source});
    return TPictureCache::Instance().AddRender(key, std::shared_ptr<const QImage>(render, &render->Image));
}

} // namespace

std::shared_ptr<const QImage> TPicture::RenderedFromSource(QSize size) const
{
    TPictureCache& cache = TPictureCache::Instance();
    const std::string key = RenderKey(FIdentity, size);
    if (auto render = cache.FindRender(key))
        return render;
    const auto source = cache.FindSource(FIdentity);
    return source && Covers(*source, size) ? RenderFrom(source, key, size) : nullptr;
}

std::shared_ptr<const QImage> TPicture::DecodeSource(QSize size, const std::atomic<bool>* cancel) const
{
    TPictureCache& cache = TPictureCache::Instance();
    // Never smaller than the source before, so two sizes in use do not take turns decoding.
    if (const auto before = cache.FindSource(FIdentity))
        size = size.expandedTo(before->size());
    const QImage decoded = Decode(size, cancel);
    FNatural.store((static_cast<std::uint64_t>(decoded.width()) << 32) | static_cast<std::uint32_t>(decoded.height()));
    return cache.AddSource(FIdentity, std::make_shared<const QImage>(Stretched(decoded, size)));
}

QSize TPicture::NaturalSize() const
{
    const std::uint64_t natural = FNatural.load();
    if (natural == 0)
        return QSize();
    return QSize(static_cast<int>(natural >> 32), static_cast<int>(natural & 0xFFFFFFFFu));
}

namespace {

// An open regular file. Opening never blocks, so a FIFO or device of the name is refused
// rather than waited for.
class TOpenFile {
public:
    TOpenFile(const std::string& localPath, const std::string& shownName) : FFd(OpenRegularFile(localPath, shownName, FStat)) {}
    ~TOpenFile()
    {
        if (FFile)
            std::fclose(FFile);
        else
            ::close(FFd);
    }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;

    // A stream over the file, made when first asked for.
    std::FILE* File()
    {
        if (!FFile) {
            ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
            FFile = ::fdopen(FFd, "rb");
            if (!FFile)
                throw EError("EFOpenError", "Datei kann nicht gelesen werden");
        }
        return FFile;
    }
    int Fd() const { return FFd; }
    long long Size() const { return static_cast<long long>(FStat.st_size); }

    // Up to size bytes from the start of the file.
    std::size_t ReadStart(unsigned char* buffer, std::size_t size) const
    {
        const auto n = ::pread(FFd, buffer, size, 0);
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    }

    // The file as it is now: its path, size, modification time and inode.
    std::string Identity(const std::string& localPath) const
    {
        std::string identity;
        identity.reserve(localPath.size() + 64);
        identity.append(localPath);
        AppendNumber(identity, '|', FStat.st_size);
        AppendNumber(identity, '|', FStat.st_mtim.tv_sec);
        AppendNumber(identity, '.', FStat.st_mtim.tv_nsec);
        AppendNumber(identity, '|', FStat.st_ino);
        return identity;
    }

private:
    // Before the descriptor: opening the file fills it in.
    struct stat FStat {};
    int FFd;
    std::FILE* FFile = nullptr;
};

// Headers that libjpeg has already read. A load reads the file's first bytes every time and
// parses them anew unless they are byte for byte those of the same unchanged file, so dealing
// thousands of card backs parses the back's header once.
class THeaderCache {
public:
    bool Find(const std::string& identity, std::string_view start, TJpegHeader& header)
    {
        std::lock_guard lock(FMutex);
        const auto it = FEntries.find(identity);
        if (it == FEntries.end() || it->second.Start != start)
            return false;
        header = it->second.Header;
        return true;
    }

    void Add(const std::string& identity, std::string_view start, const TJpegHeader& header)
    {
        std::lock_guard lock(FMutex);
        if (FEntries.size() >= kCapacity)
            FEntries.clear();
        FEntries[identity] = {std::string(start), header};
    }

private:
    static constexpr std::size_t kCapacity = 512;
    struct TEntry {
        std::string Start;
        TJpegHeader Header;
    };
    std::mutex FMutex;
    std::unordered_map<std::string, TEntry> FEntries;
};

THeaderCache& KnownJpegHeaders()
{
    static THeaderCache cache;
    return cache;
}

// Qt's readers refuse pictures beyond their own allocation limit (128 MB) as invalid; the program's
// own rule decides instead, so every picture too large gets the "zu groß" message and every
// other one draws.
void UseTheProgramsPictureLimit()
{
    static const bool set = [] {
        QImageReader::setAllocationLimit(static_cast<int>((kMaxPictureBytes + (1 << 20) - 1) >> 20));
        return true;
    }();
    (void)set;
}

void CheckDeclaredSize(long long width, long long height, const std::string& shownName)
{
    if (width * height * 4 > kMaxPictureBytes)
        throw EError("EInvalidGraphic", "Das Bild " + shownName + " ist mit " + std::to_string(width) + " × " +
                                            std::to_string(height) + " Bildpunkten zu groß");
}

class TJpegPicture final : public TPicture {
public:
    TJpegPicture(std::string localPath, std::string shownName, std::string identity)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TOpenFile file(FLocalPath, FShownName);
        QImage image;
        int code = 0;
        if (!DecodeJpeg(file.File(), size, image, code, cancel)) {
            if (code == kJpegCancelled)
                throw EDecodeCancelled();
            if (code == kJpegTooManyScans)
                throw EError("EJPEG", "Das Bild " + FShownName + " hat zu viele Durchläufe und wird nicht gezeigt");
            throw EError("EJPEG", FormatMessage("JPEG-Fehler #%d", code));
        }
        return image;
    }
};

// The formats read through Qt's image readers, by the reader's format name.
const char* QtFormatOf(TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Bitmap: return "bmp";
    case TPictureKind::Icon: return "ico";
    case TPictureKind::Png: return "png";
    case TPictureKind::Gif: return "gif";
    case TPictureKind::Tiff: return "tiff";
    case TPictureKind::WebP: return "webp";
    default: return nullptr;
    }
}

// A reader over an open file: the reader's format is fixed, so its content decides nothing else.
struct TQtReader {
    TQtReader(int fd, const char* format)
    {
        Device.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        UseTheProgramsPictureLimit();
        Reader.setDevice(&Device);
        Reader.setFormat(format);
        // Photos stand as their EXIF orientation says, as JPEGs do.
        Reader.setAutoTransform(true);
    }
    QFile Device;
    QImageReader Reader;
};

// Of an icon's images, the smallest that still covers size, else the largest.
void JumpToBestIcon(QImageReader& reader, QSize size)
{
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

// A picture through Qt's readers: bitmaps, icons, PNG, GIF and WebP (first frame), TIFF (first
// page).
class TRasterPicture final : public TPicture {
public:
    TRasterPicture(std::string localPath, std::string shownName, std::string identity, TPictureKind kind)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)), FKind(kind) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TOpenFile file(FLocalPath, FShownName);
        TQtReader qt(file.Fd(), QtFormatOf(FKind));
        QImageReader& reader = qt.Reader;
        if (FKind == TPictureKind::Icon)
            JumpToBestIcon(reader, size);
        // Where the reader can scale while decoding (WebP), it decodes at about the size asked
        // for, keeping the proportions and covering it.
        const QSize stored = reader.size();
        if (reader.supportsOption(QImageIOHandler::ScaledSize) && stored.isValid() && !stored.isEmpty()) {
            const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
            const QSize wanted = turned ? size.transposed() : size;
            const QSize scaled = stored.scaled(wanted, Qt::KeepAspectRatioByExpanding);
            if (scaled.width() < stored.width() && scaled.height() < stored.height())
                reader.setScaledSize(scaled);
        }
        if (cancel && cancel->load())
            throw EDecodeCancelled();
        QImage image = reader.read();
        if (image.isNull())
            throw EError("EInvalidGraphic", InvalidPictureMessage(FKind, FShownName));
        if (cancel && cancel->load())
            throw EDecodeCancelled();
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    TPictureKind FKind;
};

// A HEIC/HEIF or AVIF photo: read and decoded when it is drawn, on a worker. libheif decodes it
// whole; only the source at the size drawn is kept.
class THeifPicture final : public TPicture {
public:
    THeifPicture(std::string localPath, std::string shownName, std::string identity, TPictureKind kind)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)), FKind(kind) {}

    QImage Decode(QSize, const std::atomic<bool>* cancel) const override
    {
        TOpenFile file(FLocalPath, FShownName);
        std::string error;
        int width = 0;
        int height = 0;
        QImage image = DecodeHeif(file.Fd(), file.Size(), cancel, error, width, height);
        if (image.isNull()) {
            if (error.empty())
                throw EDecodeCancelled();
            if (error == "too large")
                CheckDeclaredSize(width, height, FShownName);
            throw EError("EInvalidGraphic", InvalidPictureMessage(FKind, FShownName));
        }
        return image;
    }

private:
    TPictureKind FKind;
};

// What converting a metafile gave, kept per file (by its identity), so every card with the same
// unchanged file gets the same result however long the conversion took: the SVG, or the message.
class TMetafileResults {
public:
    bool Find(const std::string& identity, QByteArray& svg, std::string& failure)
    {
        std::lock_guard lock(FMutex);
        const auto it = FResults.find(identity);
        if (it == FResults.end())
            return false;
        svg = it->second.first;
        failure = it->second.second;
        return true;
    }
    void Add(const std::string& identity, const QByteArray& svg, const std::string& failure)
    {
        std::lock_guard lock(FMutex);
        if (FResults.size() >= kCapacity)
            FResults.clear(); // a game uses far fewer metafiles; no file is converted more than needed
        FResults[identity] = {svg, failure};
    }

private:
    static constexpr std::size_t kCapacity = 256;
    std::mutex FMutex;
    std::unordered_map<std::string, std::pair<QByteArray, std::string>> FResults;
};

TMetafileResults& KnownMetafiles()
{
    static TMetafileResults results;
    return results;
}

// The drawing of a converted metafile is bounded by the number of its elements: far beyond any
// clip art, yet drawn on a card in well under a second.
std::size_t SvgElementCount(const QByteArray& svg)
{
    std::size_t count = 0;
    for (qsizetype i = svg.indexOf('<'); i >= 0 && i + 1 < svg.size(); i = svg.indexOf('<', i + 1))
        if (std::isalpha(static_cast<unsigned char>(svg[i + 1])))
            ++count;
    return count;
}

// The SVG of a metafile, or the message why there is none.
std::string ConvertMetafile(const std::string& bytes, const std::string& shownName, bool enhanced, QByteArray& data,
                            const std::atomic<bool>* cancel)
{
    if (MetafileRecordCount(bytes, enhanced, kMaxMetafileRecords) > kMaxMetafileRecords)
        return "Die Metadatei " + shownName + " ist zu umfangreich";
    std::string svg;
    const auto result = enhanced ? ConvertEmfToSvg(bytes, kMetafileTimeoutMs, svg, cancel)
                                 : ConvertWmfToSvg(bytes, kMetafileTimeoutMs, svg, cancel);
    if (result == TConvertResult::Cancelled)
        throw EDecodeCancelled();
    if (result == TConvertResult::NoConverter)
        throw EError("EInvalidGraphic", "Metadateien können nicht gezeigt werden: das Programm pellarino-metafile fehlt");
    if (result == TConvertResult::TimedOut)
        return "Die Metadatei " + shownName + " lässt sich nicht in angemessener Zeit lesen";
    data = QByteArray::fromStdString(svg);
    if (result != TConvertResult::Ok)
        return "Metadatei ist ungültig";
    if (SvgElementCount(data) > kMaxMetafileElements)
        return "Die Metadatei " + shownName + " ist zu umfangreich";
    if (!QSvgRenderer(data).isValid())
        return "Metadatei ist ungültig";
    return std::string();
}

// A metafile: its header is checked when it is loaded; it is converted (in the converter
// process, see MetafileConverter.h) and drawn when its picture is decoded, on a worker thread.
class TMetafilePicture final : public TPicture {
public:
    TMetafilePicture(std::string localPath, std::string shownName, std::string identity, bool enhanced)
        : TPicture(std::move(localPath), std::move(shownName), std::move(identity)), FEnhanced(enhanced) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        QByteArray svg;
        std::string failure;
        if (!KnownMetafiles().Find(Identity(), svg, failure)) {
            failure = ConvertMetafile(ReadFileBytes(FLocalPath, FShownName, kMaxPictureBytes), FShownName, FEnhanced, svg, cancel);
            if (!failure.empty())
                svg.clear();
            KnownMetafiles().Add(Identity(), svg, failure);
        }
        if (!failure.empty())
            throw EError("EInvalidGraphic", failure);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QSvgRenderer renderer(svg);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        return image;
    }

private:
    bool FEnhanced;
};

TPictureRef LoadMetafile(const std::string& localPath, const std::string& shownName, TOpenFile& file, std::string_view start, bool enhanced)
{
    if (file.Size() > kMaxPictureBytes || !IsMetafileHeader(std::string(start.substr(0, 64)), enhanced))
        throw EError("EInvalidGraphic", "Metadatei ist ungültig");
    return std::make_shared<TMetafilePicture>(localPath, shownName, file.Identity(localPath), enhanced);
}

// A JPEG: its header is read now, its picture data when it is drawn.
TPictureRef LoadJpeg(const std::string& localPath, const std::string& shownName, TOpenFile& file, std::string_view start)
{
    TJpegHeader header;
    int code = 0;
    // The header nearly always lies in the file's first 4 KiB; only when it does
    // not is the whole file read through a stream.
    const std::string identity = file.Identity(localPath);
    if (!KnownJpegHeaders().Find(identity, start, header)) {
        bool ok = ReadJpegHeader(reinterpret_cast<const unsigned char*>(start.data()), start.size(), header, code);
        if (!ok && start.size() == kPictureStartBytes && file.Size() > static_cast<long long>(start.size()))
            ok = ReadJpegHeader(file.File(), header, code);
        if (!ok)
            throw EError("EJPEG", FormatMessage("JPEG-Fehler #%d", code));
        KnownJpegHeaders().Add(identity, start, header);
    }
    CheckDeclaredSize(header.Width, header.Height, shownName);
    return std::make_shared<TJpegPicture>(localPath, shownName, identity);
}

// A picture through Qt's readers: its header is read now.
TPictureRef LoadRaster(const std::string& localPath, const std::string& shownName, TOpenFile& file, TPictureKind kind)
{
    TQtReader qt(file.Fd(), QtFormatOf(kind));
    if (!qt.Reader.canRead())
        throw EError("EInvalidGraphic", InvalidPictureMessage(kind, shownName));
    // An icon's directory holds sizes of at most 256 x 256, so only the others are checked.
    if (kind != TPictureKind::Icon) {
        const QSize size = qt.Reader.size();
        if (!size.isValid() || size.isEmpty())
            throw EError("EInvalidGraphic", InvalidPictureMessage(kind, shownName));
        CheckDeclaredSize(size.width(), size.height(), shownName);
    }
    return std::make_shared<TRasterPicture>(localPath, shownName, file.Identity(localPath), kind);
}

// A HEIC/HEIF or AVIF photo. libheif takes tens of milliseconds to read a large photo's boxes,
// so loading only checks the library and the file's signature (its brands); the size is checked
// on the worker, before anything is decoded.
TPictureRef LoadHeif(const std::string& localPath, const std::string& shownName, TOpenFile& file, std::string_view start,
                     TPictureKind kind)
{
    if (KindOfContent(reinterpret_cast<const unsigned char*>(start.data()), start.size()) != kind)
        throw EError("EInvalidGraphic", InvalidPictureMessage(kind, shownName));
    if (!HeifAvailable())
        throw EError("EInvalidGraphic", "HEIC- und AVIF-Bilder können nicht gezeigt werden: die Bibliothek libheif fehlt");
    return std::make_shared<THeifPicture>(localPath, shownName, file.Identity(localPath), kind);
}

class TMemoryPicture final : public TPicture {
public:
    explicit TMemoryPicture(QImage image, std::string identity)
        : TPicture(std::string(), std::string(), std::move(identity)), FImage(std::move(image)) {}

    QImage Decode(QSize, const std::atomic<bool>*) const override { return FImage; }

private:
    QImage FImage;
};

} // namespace

bool IsPictureContent(std::string_view start)
{
    const std::string head(start.substr(0, 64));
    return KindOfContent(reinterpret_cast<const unsigned char*>(start.data()), start.size()) ||
           IsMetafileHeader(head, true) || IsMetafileHeader(head, false);
}

TPictureRef PictureFromImage(const QImage& image)
{
    return std::make_shared<TMemoryPicture>(image, "memory:" + std::to_string(image.cacheKey()));
}

TPictureRef LoadPicture(std::string_view storedPath)
{
    const std::string shownName = BytesToUtf8(storedPath);
    const std::string localPath = FindFile(ToLocalPath(storedPath));
    const std::string name = FileNamePart(shownName);
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const auto named = KindOfExtension(extension);
    if (!named)
        throw EError("EInvalidGraphic", FormatMessage("Unbekannte Bilddateierweiterung (.%s)", extension));

    // The content decides where it shows a known format (a PNG saved as .jpg is a PNG); a file
    // without a signature is read as its name says, and its damage reported as that kind's.
    TOpenFile file(localPath, shownName);
    unsigned char buffer[kPictureStartBytes];
    const std::size_t got = file.ReadStart(buffer, sizeof buffer);
    const std::string_view start(reinterpret_cast<const char*>(buffer), got);
    const TPictureKind kind = KindOfContent(buffer, got).value_or(*named);

    switch (kind) {
    case TPictureKind::Jpeg:
        return LoadJpeg(localPath, shownName, file, start);
    case TPictureKind::Emf:
    case TPictureKind::Wmf:
        return LoadMetafile(localPath, shownName, file, start, kind == TPictureKind::Emf);
    case TPictureKind::Heif:
    case TPictureKind::Avif:
        return LoadHeif(localPath, shownName, file, start, kind);
    default:
        return LoadRaster(localPath, shownName, file, kind);
    }
}

} // namespace pellarino
