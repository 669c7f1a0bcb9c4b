// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureDecoding.h"
#include "PictureDecoders.h"
#include "SharedThumbnails.h"

#include <functional>

namespace pellarino {

namespace {

// Throws the failure the decoders answered with, named as the list names the picture; one
// without a picture is a failure too.
void CheckAnswer(TDecodeAnswer& answer, TPictureKind kind, const std::string& shownName, const std::atomic<bool>* cancel)
{
    if (answer.Failure) {
        ThrowIfCancelled(cancel, shownName);
        answer.Failure->ShownName = shownName;
        throw EPictureFailure(std::move(*answer.Failure));
    }
    if (answer.Image.isNull())
        throw EPictureFailure(TPictureFailure::Invalid(kind, shownName));
}

// A raster picture: JPEG, the formats of Qt's readers, HEIC/HEIF and AVIF. Loading has told its
// kind from its first bytes and parses nothing; everything past that, its header and its
// checks included, is read when it is drawn, on a worker, by the decoders (DecodeFile).
class TDecodedPicture final : public TPicture {
public:
    TDecodedPicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity, TPictureKind kind)
        : TPicture(std::move(store), std::move(path), std::move(shownName), std::move(identity)), FKind(kind) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TPictureFile file(FPath, FShownName);
        // Photos are what desktops keep thumbnails of: one that serves is taken, and one is
        // written of a photo read whole.
        const bool photo = FKind == TPictureKind::Jpeg || FKind == TPictureKind::Heif || FKind == TPictureKind::Avif;
        if (photo)
            if (QImage thumbnail = SharedThumbnail(*FStore, FPath, file, size); !thumbnail.isNull())
                return thumbnail;
        TDecodeTask task;
        task.Kind = FKind;
        task.Target = size;
        // Large enough for the desktop's thumbnail written of it.
        if (photo && FStore->Thumbnails())
            task.WholeLongerSide = TSharedThumbnails::kWrittenSide;
        TDecodeAnswer answer = DecodeFile(file, task, cancel);
        CheckAnswer(answer, FKind, FShownName, cancel);
        if (photo && !answer.FromThumbnail)
            ShareThumbnail(*FStore, FPath, file, answer.Image, answer.Whole);
        NoteWholeSize(answer.Whole);
        return std::move(answer.Image);
    }

private:
    TPictureKind FKind;
};

// A picture in memory, such as one stored inside the program, decoded by the decoders as a
// file is.
class TBytesPicture final : public TPicture {
public:
    TBytesPicture(TPictureStorePtr store, std::string bytes, TPictureKind kind, std::string shownName, std::string identity)
        : TPicture(std::move(store), {}, std::move(shownName), std::move(identity)), FBytes(std::move(bytes)), FKind(kind) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TDecodeTask task;
        task.Kind = FKind;
        task.Target = size;
        TDecodeAnswer answer = DecodeBytes(FBytes, task, cancel);
        CheckAnswer(answer, FKind, FShownName, cancel);
        NoteWholeSize(answer.Whole);
        return std::move(answer.Image);
    }

private:
    std::string FBytes;
    TPictureKind FKind;
};

} // namespace

TPictureRef PictureFromBytes(const TPictureStorePtr& store, std::string bytes, TPictureKind kind, std::string shownName)
{
    const auto identity = "bytes:" + std::to_string(std::hash<std::string>{}(bytes)) + ":" + std::to_string(bytes.size());
    return std::make_shared<TBytesPicture>(store, std::move(bytes), kind, std::move(shownName), identity);
}

TPictureRef LoadDecodedPicture(const TLoading& loading)
{
    // A HEIF file is told by its brands, which every such file carries: a file of the name
    // without them is no such picture.
    if ((loading.Kind == TPictureKind::Heif || loading.Kind == TPictureKind::Avif) &&
        KindOfContent(reinterpret_cast<const unsigned char*>(loading.Start.data()), loading.Start.size()) != loading.Kind)
        throw EPictureFailure(TPictureFailure::Invalid(loading.Kind, loading.ShownName));
    return std::make_shared<TDecodedPicture>(loading.Store, loading.Path, loading.ShownName, loading.File.Identity(), loading.Kind);
}

} // namespace pellarino
