// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"
#include "MetafileFormat.h"
#include "DecoderWire.h"
#include "PictureDecoders.h"

#include <algorithm>

namespace pellarino {

namespace {

// Why a metafile shows no picture, kept per file (by its identity), so every card with the same
// unchanged file gets the same failure however long finding it took. A picture is not kept
// here: it is drawn at the size asked for, and kept as the picture's source (Picture.h).
struct TConverted {
    TPictureFailure Failure;
};

// The metafile drawn at size, in the converter process (see MetafileConverter.h). Throws
// EPictureFailure.
QImage Draw(const std::string& bytes, QSize size, const std::string& shownName, bool enhanced, const std::atomic<bool>* cancel)
{
    const auto failed = [&shownName](TFailureKind kind, TFailureDetail detail) {
        return EPictureFailure(TPictureFailure::Of(kind, detail, shownName));
    };
    if (MetafileRecordCount(bytes, enhanced, kMaxMetafileRecords) > kMaxMetafileRecords)
        throw failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex);
    const int width = std::max(1, size.width());
    const int height = std::max(1, size.height());
    std::string answer;
    const auto result = enhanced ? ConvertEmf(bytes, width, height, kMetafileTimeoutMs, answer, cancel)
                                 : ConvertWmf(bytes, width, height, kMetafileTimeoutMs, answer, cancel);
    if (result == TConvertResult::Cancelled)
        ThrowIfCancelled(cancel, shownName);
    if (result == TConvertResult::NoConverter)
        throw failed(TFailureKind::LibraryMissing, TFailureDetail::NoMetafileConverter);
    if (result == TConvertResult::TimedOut)
        throw failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooSlow);
    // The converter's answer is read as a decoder helper's is, and trusted for nothing more: a
    // failure it tells is one of the two a metafile can have here.
    const auto told = result == TConvertResult::Ok ? wire::ReadAnswerWithPixels(answer) : std::nullopt;
    if (told && told->Failure && told->Failure->Detail == TFailureDetail::MetafileTooComplex)
        throw failed(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex);
    if (!told || told->Failure || told->Image.isNull())
        throw failed(TFailureKind::Damaged, TFailureDetail::InvalidMetafile);
    return told->Image;
}

// A metafile: its header is checked when it is loaded; it is converted and drawn (in the
// converter process, see MetafileConverter.h) when its picture is decoded, on a worker thread.
class TMetafilePicture final : public TPicture {
public:
    TMetafilePicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity, bool enhanced)
        : TPicture(std::move(store), std::move(path), std::move(shownName), std::move(identity)), FEnhanced(enhanced) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        const std::string key = "metafile|" + Identity();
        if (const auto converted = FStore->Find<TConverted>(key))
            throw EPictureFailure(converted->Failure);
        TPictureFile file(FPath, FShownName);
        try {
            return Draw(file.ReadAll(), size, FShownName, FEnhanced, cancel);
        } catch (const EPictureFailure& failure) {
            // Not kept: a drawing called off, or a converter that may be installed before the
            // card is turned again.
            const TFailureDetail detail = failure.Failure().Detail;
            if (detail != TFailureDetail::Cancelled && detail != TFailureDetail::NoMetafileConverter)
                FStore->Keep(key, std::make_shared<const TConverted>(TConverted{failure.Failure()}),
                             sizeof(TConverted) + key.size() + failure.Failure().ShownName.size());
            throw;
        }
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
