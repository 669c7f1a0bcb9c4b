// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"
#include "PictureDecoders.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cctype>
#include <optional>

namespace pellarino {

namespace {

// What converting a metafile gave, kept per file (by its identity), so every card with the same
// unchanged file gets the same result however long the conversion took: the SVG, or the failure.
struct TConverted {
    QByteArray Svg;
    std::optional<TPictureFailure> Failure;
};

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

// The SVG of a metafile, or the failure why there is none.
TConverted Convert(const std::string& bytes, const std::string& shownName, bool enhanced, const std::atomic<bool>* cancel)
{
    const auto failed = [&shownName](TFailureKind kind, TFailureDetail detail) {
        return TConverted{{}, TPictureFailure::Of(kind, detail, shownName)};
    };
    if (MetafileRecordCount(bytes, enhanced, kMaxMetafileRecords) > kMaxMetafileRecords)
        return failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex);
    std::string svg;
    const auto result = enhanced ? ConvertEmfToSvg(bytes, kMetafileTimeoutMs, svg, cancel)
                                 : ConvertWmfToSvg(bytes, kMetafileTimeoutMs, svg, cancel);
    if (result == TConvertResult::Cancelled)
        ThrowIfCancelled(cancel, shownName);
    // Not kept: the helper may be installed before the card is turned again.
    if (result == TConvertResult::NoConverter)
        throw EPictureFailure(TPictureFailure::Of(TFailureKind::LibraryMissing, TFailureDetail::NoMetafileConverter, shownName));
    if (result == TConvertResult::TimedOut)
        return failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooSlow);
    if (result != TConvertResult::Ok)
        return failed(TFailureKind::Damaged, TFailureDetail::InvalidMetafile);
    TConverted converted{QByteArray::fromStdString(svg), std::nullopt};
    if (SvgElementCount(converted.Svg) > kMaxMetafileElements)
        return failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex);
    if (!QSvgRenderer(converted.Svg).isValid())
        return failed(TFailureKind::Damaged, TFailureDetail::InvalidMetafile);
    return converted;
}

// A metafile: its header is checked when it is loaded; it is converted (in the converter
// process, see MetafileConverter.h) and drawn when its picture is decoded, on a worker thread.
class TMetafilePicture final : public TPicture {
public:
    TMetafilePicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity, bool enhanced)
        : TPicture(std::move(store), std::move(path), std::move(shownName), std::move(identity)), FEnhanced(enhanced) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        const std::string key = "metafile|" + Identity();
        auto converted = FStore->Find<TConverted>(key);
        if (!converted) {
            TPictureFile file(FPath, FShownName);
            auto made = std::make_shared<const TConverted>(Convert(file.ReadAll(), FShownName, FEnhanced, cancel));
            FStore->Keep(key, made, sizeof(TConverted) + key.size() + static_cast<std::size_t>(made->Svg.size()));
            converted = std::move(made);
        }
        if (converted->Failure)
            throw EPictureFailure(*converted->Failure);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QSvgRenderer renderer(converted->Svg);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        return image;
    }

private:
    bool FEnhanced;
};

} // namespace

TPictureRef LoadMetafilePicture(const TLoading& loading)
{
    const bool enhanced = loading.Kind == TPictureKind::Emf;
    if (loading.File.Size() > kMaxPictureBytes || !IsMetafileHeader(std::string(loading.Start.substr(0, 64)), enhanced))
        throw EPictureFailure(TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::InvalidMetafile, loading.ShownName));
    return std::make_shared<TMetafilePicture>(loading.Store, loading.Path, loading.ShownName, loading.File.Identity(), enhanced);
}

} // namespace pellarino
