// SPDX-License-Identifier: GPL-2.0-or-later
#include "JpegDecoder.h"
#include "PictureDecoders.h"
#include "SharedThumbnails.h"

namespace pellarino {

namespace {

// libjpeg's message code for a damaged file.
TPictureFailure JpegFailure(int code, const std::string& shownName)
{
    auto failure = TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::JpegError, shownName);
    failure.Code = code;
    return failure;
}

class TJpegPicture final : public TPicture {
public:
    TJpegPicture(TPictureStorePtr store, std::string path, std::string shownName, std::string identity)
        : TPicture(std::move(store), std::move(path), std::move(shownName), std::move(identity)) {}

    QImage Decode(QSize size, const std::atomic<bool>* cancel) const override
    {
        TPictureFile file(FPath, FShownName);
        if (QImage thumbnail = SharedThumbnail(*FStore, FPath, file, size); !thumbnail.isNull())
            return thumbnail;
        // Where the desktop keeps thumbnails, large enough for a "large" one, which is then
        // written for it (a photo of 2048 pixels and more gives that at the smallest scale).
        const TJpegRequest request{.Target = size, .Cancel = cancel,
                                   .WholeLongerSide = FStore->Thumbnails() ? TSharedThumbnails::kWrittenSide : 0};
        TJpegDecoded decoded = DecodeJpeg(file.Stream(), request);
        switch (decoded.Outcome) {
        case TJpegOutcome::Decoded:
            break;
        case TJpegOutcome::Cancelled:
            ThrowIfCancelled(cancel, FShownName);
            [[fallthrough]];
        case TJpegOutcome::Damaged:
            throw EPictureFailure(JpegFailure(decoded.ErrorCode, FShownName));
        case TJpegOutcome::TooManyScans:
            throw EPictureFailure(TPictureFailure::Of(TFailureKind::TooLarge, TFailureDetail::TooManyScans, FShownName));
        }
        if (!decoded.FromThumbnail)
            ShareThumbnail(*FStore, FPath, file, decoded.Image);
        NoteWholeSize(decoded.Image, decoded.Whole);
        return std::move(decoded.Image);
    }
};

// A header libjpeg has already read, with the file's first bytes it was read from.
struct TKnownHeader {
    std::string Start;
    TJpegHeader Header;
};

} // namespace

TPictureRef LoadJpegPicture(const TLoading& loading)
{
    // A load reads the file's first bytes every time and parses them anew unless they are byte
    // for byte those of the same unchanged file, so dealing thousands of card backs parses the
    // back's header once.
    const std::string identity = loading.File.Identity();
    const std::string key = "jpeg-header|" + identity;
    TJpegHeader header;
    if (const auto known = loading.Store->Find<TKnownHeader>(key); known && known->Start == loading.Start) {
        header = known->Header;
    } else {
        int code = 0;
        // The header nearly always lies in the file's first 4 KiB; only when it does not is the
        // whole file read through a stream.
        bool ok = ReadJpegHeader(reinterpret_cast<const unsigned char*>(loading.Start.data()), loading.Start.size(), header, code);
        if (!ok && loading.Start.size() == kPictureStartBytes && loading.File.Size() > static_cast<long long>(loading.Start.size()))
            ok = ReadJpegHeader(loading.File.Stream(), header, code);
        if (!ok)
            throw EPictureFailure(JpegFailure(code, loading.ShownName));
        loading.Store->Keep(key, std::make_shared<const TKnownHeader>(TKnownHeader{std::string(loading.Start), header}),
                            sizeof(TKnownHeader) + key.size() + loading.Start.size());
    }
    CheckDeclaredSize(header.Width, header.Height, loading.ShownName);
    return std::make_shared<TJpegPicture>(loading.Store, loading.Path, loading.ShownName, identity);
}

} // namespace pellarino
