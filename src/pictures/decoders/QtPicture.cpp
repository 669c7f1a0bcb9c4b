// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureDecoders.h"

#include <QFile>
#include <QImageReader>

namespace pellarino {

namespace {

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

// A picture through Qt's readers: bitmaps, icons, PNG, GIF and WebP (first frame), TIFF (first
// page).
class TQtPicture final : public TPicture {
public:
    TQtPicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity, TPictureKind kind)
        : TPicture(std::move(store), std::move(path), std::move(shownName), std::move(identity)), FKind(kind) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TPictureFile file(FPath, FShownName);
        TQtReader qt(file.Fd(), FKind);
        QImageReader& reader = qt.Reader;
        if (FKind == TPictureKind::Icon)
            JumpToBestIcon(reader, size);
        // Where the reader takes a size to read at (Qt's PNG reader does, its WebP reader does
        // not), it reads at about the size asked for, keeping the proportions and covering it.
        const QSize stored = reader.size();
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        if (reader.supportsOption(QImageIOHandler::ScaledSize) && stored.isValid() && !stored.isEmpty()) {
            const QSize wanted = turned ? size.transposed() : size;
            const QSize scaled = stored.scaled(wanted, Qt::KeepAspectRatioByExpanding);
            if (scaled.width() < stored.width() && scaled.height() < stored.height())
                reader.setScaledSize(scaled);
        }
        ThrowIfCancelled(cancel, FShownName);
        QImage image = reader.read();
        if (image.isNull())
            throw EPictureFailure(TPictureFailure::Invalid(FKind, FShownName));
        ThrowIfCancelled(cancel, FShownName);
        image = Drawable(std::move(image));
        if (stored.isValid())
            NoteWholeSize(image, turned ? stored.transposed() : stored);
        return image;
    }

private:
    TPictureKind FKind;
};

} // namespace

TPictureRef LoadQtPicture(const TLoading& loading)
{
    // Qt's TIFF and WebP readers are plugins of their own, which a system may lack (the Windows
    // build has none): the parent learns that the format is the matter, not the file.
    if (!QImageReader::supportedImageFormats().contains(QtFormatOf(loading.Kind))) {
        TPictureFailure failure = TPictureFailure::Of(TFailureKind::LibraryMissing, TFailureDetail::NoImageReader, loading.ShownName);
        failure.Format = loading.Kind;
        throw EPictureFailure(std::move(failure));
    }
    TQtReader qt(loading.File.Fd(), loading.Kind);
    if (!qt.Reader.canRead())
        throw EPictureFailure(TPictureFailure::Invalid(loading.Kind, loading.ShownName));
    // An icon's directory holds sizes of at most 256 x 256, so only the others are checked.
    if (loading.Kind != TPictureKind::Icon) {
        const QSize size = qt.Reader.size();
        if (!size.isValid() || size.isEmpty())
            throw EPictureFailure(TPictureFailure::Invalid(loading.Kind, loading.ShownName));
        CheckDeclaredSize(size.width(), size.height(), loading.ShownName);
    }
    return std::make_shared<TQtPicture>(loading.Store, loading.Path, loading.ShownName, loading.File.Identity(), loading.Kind);
}

} // namespace pellarino
