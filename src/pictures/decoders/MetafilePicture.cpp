// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"
#include "MetafileFormat.h"
#include "MetafileDrawing.h"
#include "PictureDecoders.h"

#include <optional>

namespace pellarino {

namespace {

// What converting a metafile gave, kept per file (by its identity), so every card with the same
// unchanged file gets the same result however long the conversion took: the drawing, or the
// failure.
struct TConverted {
    QByteArray Drawing;
    std::optional<TPictureFailure> Failure;
};

// The drawing of a metafile, or the failure why there is none.
TConverted Convert(const std::string& bytes, const std::string& shownName, bool enhanced, const std::atomic<bool>* cancel)
{
    const auto failed = [&shownName](TFailureKind kind, TFailureDetail detail) {
        return TConverted{{}, TPictureFailure::Of(kind, detail, shownName)};
    };
    if (MetafileRecordCount(bytes, enhanced, kMaxMetafileRecords) > kMaxMetafileRecords)
        return failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex);
    std::string drawing;
    const auto result = enhanced ? ConvertEmf(bytes, kMetafileTimeoutMs, drawing, cancel)
                                 : ConvertWmf(bytes, kMetafileTimeoutMs, drawing, cancel);
    if (result == TConvertResult::Cancelled)
        ThrowIfCancelled(cancel, shownName);
    // Not kept: the helper may be installed before the card is turned again.
    if (result == TConvertResult::NoConverter)
        throw EPictureFailure(TPictureFailure::Of(TFailureKind::LibraryMissing, TFailureDetail::NoMetafileConverter, shownName));
    if (result == TConvertResult::TimedOut)
        return failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooSlow);
    if (result != TConvertResult::Ok)
        return failed(TFailureKind::Damaged, TFailureDetail::InvalidMetafile);
    TConverted converted{QByteArray::fromStdString(drawing), std::nullopt};
    if (const auto why = CheckMetafileDrawing(converted.Drawing))
        return failed(*why == TFailureDetail::MetafileTooComplex ? TFailureKind::TooLarge : TFailureKind::Damaged, *why);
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
            FStore->Keep(key, made, sizeof(TConverted) + key.size() + static_cast<std::size_t>(made->Drawing.size()));
            converted = std::move(made);
        }
        if (converted->Failure)
            throw EPictureFailure(*converted->Failure);
        return DrawMetafile(converted->Drawing, size);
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
