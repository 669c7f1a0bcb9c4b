// SPDX-License-Identifier: GPL-2.0-or-later
#include "HeifDecoder.h"
#include "PictureDecoders.h"

namespace pellarino {

namespace {

// A HEIC/HEIF or AVIF photo: read and decoded when it is drawn, on a worker. libheif decodes it
// whole, or the thumbnail the file carries where that covers the card; only the source at the
// size drawn is kept.
class THeifPicture final : public TPicture {
public:
    THeifPicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity, TPictureKind kind)
        : TPicture(std::move(store), std::move(path), std::move(shownName), std::move(identity)), FKind(kind) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TPictureFile file(FPath, FShownName);
        if (QImage thumbnail = SharedThumbnail(*FStore, FPath, file, size); !thumbnail.isNull())
            return thumbnail;
        THeifDecoded decoded = DecodeHeif(file.Fd(), file.Size(), size, cancel);
        switch (decoded.Outcome) {
        case THeifOutcome::Decoded:
            if (!decoded.FromThumbnail)
                ShareThumbnail(*FStore, FPath, file, decoded.Image);
            NoteWholeSize(decoded.Image, QSize(decoded.Width, decoded.Height));
            return std::move(decoded.Image);
        case THeifOutcome::Cancelled: ThrowIfCancelled(cancel, FShownName); break;
        case THeifOutcome::TooLarge: CheckDeclaredSize(decoded.Width, decoded.Height, FShownName); break;
        case THeifOutcome::Damaged: break;
        }
        auto failure = TPictureFailure::Invalid(FKind, FShownName);
        failure.Text = decoded.Detail;
        throw EPictureFailure(std::move(failure));
    }

private:
    TPictureKind FKind;
};

} // namespace

// libheif takes tens of milliseconds to read a large photo's boxes, so loading only checks the
// library and the file's signature (its brands); the size is checked on the worker, before
// anything is decoded.
TPictureRef LoadHeifPicture(const TLoading& loading)
{
    if (KindOfContent(reinterpret_cast<const unsigned char*>(loading.Start.data()), loading.Start.size()) != loading.Kind)
        throw EPictureFailure(TPictureFailure::Invalid(loading.Kind, loading.ShownName));
    if (!HeifAvailable())
        throw EPictureFailure(TPictureFailure::Of(TFailureKind::LibraryMissing, TFailureDetail::NoHeifLibrary, loading.ShownName));
    return std::make_shared<THeifPicture>(loading.Store, loading.Path, loading.ShownName, loading.File.Identity(), loading.Kind);
}

} // namespace pellarino
