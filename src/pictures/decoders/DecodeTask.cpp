// SPDX-License-Identifier: GPL-2.0-or-later
#include "DecodeTask.h"

#include "FileSystem.h"
#include "HeifDecoder.h"
#include "JpegDecoder.h"
#include "Limits.h"
#include "SystemCodecs.h"
#include "ThumbnailPng.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <unistd.h>

namespace pellarino {

namespace {

TDecodeAnswer Failed(TPictureFailure failure)
{
    TDecodeAnswer answer;
    answer.Failure = std::move(failure);
    return answer;
}

TDecodeAnswer Failed(TFailureKind kind, TFailureDetail detail)
{
    return Failed(TPictureFailure::Of(kind, detail, {}));
}

// The TooLarge failure for a declared size beyond the program's limit, or none.
std::optional<TPictureFailure> Oversized(long long width, long long height)
{
    if (WithinPixelLimit(width, height))
        return std::nullopt;
    return TPictureFailure::TooManyPixels(width, height);
}

TDecodeAnswer Cancelled()
{
    return Failed(TFailureKind::Cancelled, TFailureDetail::Cancelled);
}

bool IsCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

// ---- JPEG through libjpeg

TDecodeAnswer JpegFailure(int code)
{
    auto failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::JpegError, {});
    failure.Code = code;
    return Failed(std::move(failure));
}

TDecodeAnswer DecodeJpegTask(int fd, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    // A stream of its own over the file: closing it leaves the caller's descriptor open.
    const int own = ::dup(fd);
    std::FILE* stream = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (!stream) {
        if (own >= 0)
            ::close(own);
        return Failed(TPictureFailure::CannotOpen({}));
    }
    struct TClose {
        std::FILE* Stream;
        ~TClose() { std::fclose(Stream); }
    } close{stream};
    ::lseek(fd, 0, SEEK_SET);
    TJpegHeader header;
    int code = 0;
    if (!ReadJpegHeader(stream, header, code))
        return JpegFailure(code);
    if (auto oversized = Oversized(header.Width, header.Height))
        return Failed(std::move(*oversized));
    std::rewind(stream);
    const TJpegRequest request{.Target = task.Target, .Cancel = cancel, .WholeLongerSide = task.WholeLongerSide};
    TJpegDecoded decoded = DecodeJpeg(stream, request);
    switch (decoded.Outcome) {
    case TJpegOutcome::Decoded:
        break;
    case TJpegOutcome::Cancelled:
        if (IsCancelled(cancel))
            return Cancelled();
        [[fallthrough]];
    case TJpegOutcome::Damaged:
        return JpegFailure(decoded.ErrorCode);
    case TJpegOutcome::TooManyScans:
        return Failed(TFailureKind::TooLarge, TFailureDetail::TooManyScans);
    }
    TDecodeAnswer answer;
    answer.Image = std::move(decoded.Image);
    answer.Whole = decoded.Whole;
    answer.FromThumbnail = decoded.FromThumbnail;
    return answer;
}

// ---- Bitmaps, icons, PNG, GIF, TIFF and WebP through Qt's image readers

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
    TQtReader(int fd, TPictureKind kind)
    {
        Device.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        UseTheProgramsPictureLimit();
        Reader.setDevice(&Device);
        Reader.setFormat(QtFormatOf(kind));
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

// The picture in one of the two formats Qt scales and draws fastest. Most readers give one of
// them already; copying a whole photo to the other would cost a good part of its decoding.
QImage Drawable(QImage image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

TDecodeAnswer DecodeQtTask(int fd, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    const TPictureKind kind = task.Kind;
    // Qt's TIFF and WebP readers are plugins of their own, which a system may lack: the parent
    // learns that the format is the matter, not the file.
    if (!QImageReader::supportedImageFormats().contains(QtFormatOf(kind))) {
        return Failed(TPictureFailure::LibraryMissing(TFailureDetail::NoImageReader, kind));
    }
    ::lseek(fd, 0, SEEK_SET);
    TQtReader qt(fd, kind);
    QImageReader& reader = qt.Reader;
    if (!reader.canRead())
        return Failed(TPictureFailure::Invalid(kind, {}));
    // An icon's directory holds sizes of at most 256 x 256, so only the others are checked.
    const QSize stored = reader.size();
    if (kind != TPictureKind::Icon) {
        if (!stored.isValid() || stored.isEmpty())
            return Failed(TPictureFailure::Invalid(kind, {}));
        if (auto oversized = Oversized(stored.width(), stored.height()))
            return Failed(std::move(*oversized));
    }
    if (kind == TPictureKind::Icon)
        JumpToBestIcon(reader, task.Target);
    // Where the reader takes a size to read at (Qt's PNG reader does, its WebP reader does
    // not), it reads at about the size asked for, keeping the proportions and covering it.
    const QSize size = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (reader.supportsOption(QImageIOHandler::ScaledSize) && size.isValid() && !size.isEmpty() && task.Target.isValid()) {
        const QSize wanted = turned ? task.Target.transposed() : task.Target;
        const QSize scaled = size.scaled(wanted, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < size.width() && scaled.height() < size.height())
            reader.setScaledSize(scaled);
    }
    if (IsCancelled(cancel))
        return Cancelled();
    QImage image = reader.read();
    if (image.isNull())
        return Failed(TPictureFailure::Invalid(kind, {}));
    if (IsCancelled(cancel))
        return Cancelled();
    TDecodeAnswer answer;
    answer.Image = Drawable(std::move(image));
    answer.Whole = size.isValid() ? (turned ? size.transposed() : size) : answer.Image.size();
    return answer;
}

// ---- HEIC/HEIF and AVIF through libheif

TDecodeAnswer DecodeHeifTask(int fd, long long fileSize, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    if (!HeifAvailable())
        return Failed(TPictureFailure::LibraryMissing(TFailureDetail::NoHeifLibrary, task.Kind));
    THeifDecoded decoded = DecodeHeif(fd, fileSize, task.Target, cancel);
    switch (decoded.Outcome) {
    case THeifOutcome::Decoded: {
        TDecodeAnswer answer;
        answer.Image = std::move(decoded.Image);
        answer.Whole = QSize(decoded.Width, decoded.Height);
        answer.FromThumbnail = decoded.FromThumbnail;
        return answer;
    }
    case THeifOutcome::Cancelled:
        if (IsCancelled(cancel))
            return Cancelled();
        break;
    case THeifOutcome::TooLarge:
        if (auto oversized = Oversized(decoded.Width, decoded.Height))
            return Failed(std::move(*oversized));
        break;
    case THeifOutcome::Damaged:
        break;
    }
    auto failure = TPictureFailure::Invalid(task.Kind, {});
    failure.Text = decoded.Detail;
    return Failed(std::move(failure));
}

// ---- A desktop's shared thumbnail

TDecodeAnswer ReadSharedThumbnail(int fd, long long size, const TDecodeTask& task)
{
    if (size <= 0 || size > kMaxThumbnailBytes)
        return {};
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (long long got = 0; got < size;) {
        const long long n = ReadAt(fd, bytes.data() + got, static_cast<std::size_t>(size - got), got);
        if (n <= 0)
            return {};
        got += n;
    }
    TDecodeAnswer answer;
    QSize photo;
    answer.Image = ReadThumbnail(bytes, task.Uri, task.Modified, task.FileSize, task.Target, photo);
    // The photo's size where the thumbnail tells it, else the thumbnail's own.
    answer.Whole = photo.isValid() ? photo : answer.Image.size();
    return answer;
}

// A picture decoded larger than the game keeps it made that small here, a shared thumbnail too:
// less to hand over and less to hold. (Each answer's pixels are a mapping of their own in the
// game, and mapping them waits for every other thread's page faults.)
void Reduce(TDecodeAnswer& answer, const TDecodeTask& task)
{
    QImage& image = answer.Image;
    const QSize kept = KeptSize(image.size(), task);
    if (kept != image.size())
        image = image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TDecodeAnswer RunTask(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    if (task.Step == TDecodeTask::TStep::SharedThumbnail)
        return ReadSharedThumbnail(fd, size, task);
    switch (task.Kind) {
    case TPictureKind::Jpeg: return DecodeJpegTask(fd, task, cancel);
    case TPictureKind::Heif:
        if (SystemDecodesHeic())
            return DecodeWithSystemCodecs(fd, size, task, cancel);
        return DecodeHeifTask(fd, size, task, cancel);
    case TPictureKind::Avif: return DecodeHeifTask(fd, size, task, cancel);
    default:
        if (QtFormatOf(task.Kind))
            return DecodeQtTask(fd, task, cancel);
        return Failed(TPictureFailure::Invalid(task.Kind, {}));
    }
}

} // namespace

QSize KeptSize(QSize image, const TDecodeTask& task)
{
    if (image.isEmpty() || !task.Target.isValid() || task.Target.isEmpty())
        return image;
    QSize wanted = image.scaled(task.Target * 2, Qt::KeepAspectRatioByExpanding);
    if (task.WholeLongerSide > 0)
        wanted = wanted.expandedTo(image.scaled(task.WholeLongerSide, task.WholeLongerSide, Qt::KeepAspectRatio));
    // Pictures hardly larger stay as they are.
    if (wanted.width() * 4 >= image.width() * 3 || wanted.height() * 4 >= image.height() * 3)
        return image;
    return wanted;
}

TDecodeAnswer RunDecodeTask(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    try {
        TDecodeAnswer answer = RunTask(fd, size, task, cancel);
        if (!answer.Failure)
            Reduce(answer, task);
        // libheif's opaque pictures come as its own buffer (RGBX, lines as it aligns them), the
        // others in the two formats already.
        if (!answer.Image.isNull())
            answer.Image = Drawable(std::move(answer.Image));
        return answer;
    } catch (const std::exception& error) {
        // Not the file's fault (memory, say); the picture cannot be shown all the same.
        auto failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, {});
        failure.Text = error.what();
        return Failed(std::move(failure));
    }
}

void PrepareDecoders()
{
    UseTheProgramsPictureLimit();
    // Qt loads its format plugins when first asked what it reads.
    (void)QImageReader::supportedImageFormats();
    (void)HeifAvailable();
}

} // namespace pellarino
