// SPDX-License-Identifier: GPL-2.0-or-later
#include "Picture.h"

#include "FileLookup.h"
#include "FileSystem.h"
#include "MetafileConverter.h"
#include "MetafileFormat.h"
#include "PictureDecoders.h"
#include "PictureFormats.h"
#include "SharedThumbnails.h"
#include "Text.h"

#include <algorithm>
#include <charconv>

namespace pellarino {

namespace {

// The store's keys of a file's source and of its render at one size; built for every card, so
// they stay cheap.
std::string SourceKey(const std::string& identity)
{
    return "source|" + identity;
}

std::string RenderKey(const std::string& identity, QSize size, TPicture::TFit fit)
{
    std::string key;
    key.reserve(identity.size() + 32);
    key.append(fit == TPicture::TFit::Cover ? "cover|" : "render|");
    key.append(identity);
    char digits[24];
    key += '|';
    key.append(digits, std::to_chars(digits, digits + sizeof digits, size.width()).ptr);
    key += 'x';
    key.append(digits, std::to_chars(digits, digits + sizeof digits, size.height()).ptr);
    return key;
}

std::size_t CostOf(const QImage& image)
{
    return static_cast<std::size_t>(image.sizeInBytes()) + sizeof(QImage);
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

// The middle of the picture with size's proportions: as much as fits, the rest cut off evenly on
// two sides. natural is the picture's own size: a source kept for a card larger than the picture
// is stretched to cover the card, so the cut is measured in the picture and mapped onto it.
QImage CutToProportions(const QImage& source, QSize natural, QSize size)
{
    if (!natural.isValid() || natural.isEmpty())
        natural = source.size();
    const QSize kept = size.scaled(natural, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const double sx = static_cast<double>(source.width()) / natural.width();
    const double sy = static_cast<double>(source.height()) / natural.height();
    const QRect cut(qRound((natural.width() - kept.width()) / 2.0 * sx), qRound((natural.height() - kept.height()) / 2.0 * sy),
                    std::max(1, qRound(kept.width() * sx)), std::max(1, qRound(kept.height() * sy)));
    return cut == source.rect() ? source : source.copy(cut.intersected(source.rect()));
}

// What is kept of a picture decoded for drawing at size: up to twice as large where the decoding
// gave that much (a JPEG's scale, a photo decoded whole), so a window grown a little draws its
// cards from what is kept instead of decoding every file again. (Twice, as a card's picture grows
// faster than its window: the bevels stay; the default window made 1000 x 800 grows the
// pictures of 50 x 45 cards 1.6 times.) Never smaller than size.
QSize KeptSize(QSize size, QSize decoded)
{
    return (size * 2).boundedTo(decoded).expandedTo(size);
}

// The render keeps its source alive, so a control's resize rescales instead of reading the file
// again even when the store has dropped the source.
struct TRender {
    QImage Image;
    std::shared_ptr<const QImage> Source;
};

std::shared_ptr<const QImage> RenderFrom(TPictureStore& store, const std::shared_ptr<const QImage>& source,
                                         const std::string& key, QSize size, TPicture::TFit fit, QSize natural)
{
    const QImage& from = fit == TPicture::TFit::Cover ? CutToProportions(*source, natural, size) : *source;
    auto render = std::make_shared<const TRender>(TRender{Stretched(from, size), source});
    std::shared_ptr<const QImage> image(render, &render->Image);
    store.Keep(key, image, CostOf(render->Image));
    return image;
}

// The decoder family of each kind of file.
using TLoader = TPictureRef (*)(const TLoading&);
struct TFormatEntry {
    TPictureKind Kind;
    TLoader Load;
};
constexpr TFormatEntry kFormats[] = {
    {TPictureKind::Jpeg, LoadDecodedPicture},  {TPictureKind::Bitmap, LoadDecodedPicture}, {TPictureKind::Icon, LoadDecodedPicture},
    {TPictureKind::Emf, LoadMetafilePicture},  {TPictureKind::Wmf, LoadMetafilePicture},   {TPictureKind::Png, LoadDecodedPicture},
    {TPictureKind::Gif, LoadDecodedPicture},   {TPictureKind::Tiff, LoadDecodedPicture},   {TPictureKind::WebP, LoadDecodedPicture},
    {TPictureKind::Heif, LoadDecodedPicture},  {TPictureKind::Avif, LoadDecodedPicture},
};

TLoader LoaderOf(TPictureKind kind)
{
    for (const TFormatEntry& entry : kFormats)
        if (entry.Kind == kind)
            return entry.Load;
    return nullptr;
}

std::uint64_t Packed(QSize size)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(size.width())) << 32) | static_cast<std::uint32_t>(size.height());
}

QSize Unpacked(std::uint64_t packed)
{
    if (packed == 0)
        return QSize();
    return QSize(static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFFu));
}

// The size a thumbnail's texts tell of its photo (the desktops' "Thumb::Image::Width" and
// "Thumb::Image::Height"), or an invalid size.
QSize ToldWholeSize(const QImage& image)
{
    bool wide = false, high = false;
    const int width = image.text(QStringLiteral("Thumb::Image::Width")).toInt(&wide);
    const int height = image.text(QStringLiteral("Thumb::Image::Height")).toInt(&high);
    return wide && high && width > 0 && height > 0 ? QSize(width, height) : QSize();
}

class TMemoryPicture final : public TPicture {
public:
    TMemoryPicture(TPictureStorePtr store, QImage image, std::string identity)
        : TPicture(std::move(store), std::string(), std::string(), std::move(identity)), FImage(std::move(image)) {}

    QImage Decode(QSize, const std::atomic<bool>*) const override { return FImage; }

private:
    QImage FImage;
};

} // namespace

std::shared_ptr<const QImage> TPicture::RenderedFromSource(QSize size, TFit fit) const
{
    const std::string key = RenderKey(FIdentity, size, fit);
    if (auto render = FStore->Find<QImage>(key))
        return render;
    const auto source = FStore->Find<QImage>(SourceKey(FIdentity));
    return source && Covers(*source, size) ? RenderFrom(*FStore, source, key, size, fit, NaturalSize()) : nullptr;
}

std::shared_ptr<const QImage> TPicture::DecodeSource(QSize size, const std::atomic<bool>* cancel) const
{
    const std::string key = SourceKey(FIdentity);
    // Never smaller than the source before, so two sizes in use do not take turns decoding.
    QSize wanted = size;
    if (const auto before = FStore->Find<QImage>(key))
        wanted = wanted.expandedTo(before->size());
    const QImage decoded = Decode(wanted, cancel);
    FNatural.store(Packed(decoded.size()));
    // A desktop's thumbnail may tell the photo's size; else the decoder noted it, or the image
    // is the whole picture.
    if (const QSize told = ToldWholeSize(decoded); told.isValid())
        FPixels.store(Packed(told));
    else if (FPixels.load() == 0)
        FPixels.store(Packed(decoded.size()));
    auto source = std::make_shared<const QImage>(Stretched(decoded, KeptSize(size, decoded.size()).expandedTo(wanted)));
    // Another decoding of the same file may have kept a larger one meanwhile.
    if (const auto there = FStore->Find<QImage>(key); there && Covers(*there, source->size()))
        return there;
    FStore->Keep(key, source, CostOf(*source));
    return source;
}

QSize TPicture::NaturalSize() const
{
    return Unpacked(FNatural.load());
}

QSize TPicture::PixelSize() const
{
    return Unpacked(FPixels.load());
}

void TPicture::NoteWholeSize(QSize whole) const
{
    if (whole.isValid() && !whole.isEmpty())
        FPixels.store(Packed(whole));
}

void ThrowIfCancelled(const std::atomic<bool>* cancel, const std::string& shownName)
{
    if (cancel && cancel->load())
        throw EPictureFailure(TPictureFailure::Of(TFailureKind::Cancelled, TFailureDetail::Cancelled, shownName));
}

QImage SharedThumbnail(const TPictureStore& store, const std::string& path, const TPictureFile& file, QSize size)
{
    const TSharedThumbnails* shared = store.Thumbnails();
    return shared ? shared->Find(path, file.Modified(), file.Size(), size) : QImage();
}

void ShareThumbnail(const TPictureStore& store, const std::string& path, const TPictureFile& file, const QImage& shown, QSize whole)
{
    if (const TSharedThumbnails* shared = store.Thumbnails())
        shared->Write(path, file.Modified(), file.Size(), shown, whole);
}

TPictureRef PictureFromImage(const TPictureStorePtr& store, const QImage& image)
{
    return std::make_shared<TMemoryPicture>(store, image, "memory:" + std::to_string(image.cacheKey()));
}

std::string PicturePath(std::string_view storedPath)
{
    return AbsolutePicturePath(FindFile(ToLocalPath(storedPath, kDriveLetters)));
}

TPictureRef LoadPicture(const TPictureStorePtr& store, std::string_view storedPath)
{
    return LoadPicture(store, storedPath, PicturePath(storedPath));
}

TPictureRef LoadPicture(const TPictureStorePtr& store, std::string_view storedPath, const std::string& path)
{
    const std::string shownName = BytesToUtf8(storedPath);
    const std::string name = FileNamePart(shownName);
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const auto named = KindOfExtension(extension);
    if (!named) {
        auto failure = TPictureFailure::Of(TFailureKind::Unreadable, TFailureDetail::UnknownExtension, shownName);
        failure.Text = extension;
        throw EPictureFailure(std::move(failure));
    }

    // The content decides where it shows a known format (a PNG saved as .jpg is a PNG); a file
    // without a signature is read as its name says, and its damage reported as that kind's.
    TPictureFile file(path, shownName);
    unsigned char buffer[kPictureStartBytes];
    const std::size_t got = file.ReadStart(buffer, sizeof buffer);
    const TPictureKind kind = KindOfContent(buffer, got).value_or(*named);
    const TLoading loading{store, path, shownName, file, std::string_view(reinterpret_cast<const char*>(buffer), got), kind};
    return LoaderOf(kind)(loading);
}

} // namespace pellarino
