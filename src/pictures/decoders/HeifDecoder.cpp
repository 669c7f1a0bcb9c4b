// SPDX-License-Identifier: GPL-2.0-or-later
#include "HeifDecoder.h"

#include "FileSystem.h"
#include "JpegDecoder.h"
#include "Limits.h"
#include "LoadedLibrary.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace pellarino {

namespace {

// libheif and the codecs it brings (HEVC and AV1, encoders included) are loaded when the first
// HEIF picture is read, not at start-up, where they would double the libraries the program loads
// before its window appears.
struct TLibheif {
#define PELLARINO_HEIF_FUNCTIONS(X)                                                                                        \
    X(heif_init) X(heif_context_alloc) X(heif_context_free) X(heif_context_read_from_reader)                               \
    X(heif_context_get_primary_image_handle) X(heif_image_handle_release) X(heif_image_handle_get_width)                  \
    X(heif_image_handle_get_height) X(heif_image_handle_has_alpha_channel) X(heif_decoding_options_alloc)                  \
    X(heif_decoding_options_free) X(heif_decode_image) X(heif_image_release) X(heif_image_get_plane_readonly)            \
    X(heif_image_get_width) X(heif_image_get_height) X(heif_image_handle_get_number_of_thumbnails)                        \
    X(heif_image_handle_get_list_of_thumbnail_IDs) X(heif_image_handle_get_thumbnail)
#define PELLARINO_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    PELLARINO_HEIF_FUNCTIONS(PELLARINO_HEIF_POINTER)
#undef PELLARINO_HEIF_POINTER
    bool Loaded = false;

    TLibheif()
    {
        TLoadedLibrary library(kHeifLibrary);
#define PELLARINO_HEIF_TAKE(name) library.Take(name, #name);
        PELLARINO_HEIF_FUNCTIONS(PELLARINO_HEIF_TAKE)
#undef PELLARINO_HEIF_TAKE
        // The decoders are registered once for the program's lifetime.
        Loaded = library.Complete() && heif_init(nullptr).code == heif_error_Ok;
    }
};

const TLibheif& Heif()
{
    static const TLibheif library;
    return library;
}

// libheif reads through this, by position: the source keeps its own.
struct TFdSource {
    int Fd;
    long long Size;
    long long Position = 0;
};

int64_t GetPosition(void* user)
{
    return static_cast<TFdSource*>(user)->Position;
}

int Read(void* data, size_t size, void* user)
{
    auto* source = static_cast<TFdSource*>(user);
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        const long long n = ReadAt(source->Fd, out, size, source->Position);
        if (n <= 0)
            return 1;
        out += n;
        size -= static_cast<size_t>(n);
        source->Position += n;
    }
    return 0;
}

int Seek(int64_t position, void* user)
{
    auto* source = static_cast<TFdSource*>(user);
    if (position < 0 || position > source->Size)
        return 1;
    source->Position = position;
    return 0;
}

heif_reader_grow_status WaitForFileSize(int64_t target, void* user)
{
    return target > static_cast<TFdSource*>(user)->Size ? heif_reader_grow_status_size_beyond_eof
                                                        : heif_reader_grow_status_size_reached;
}

const heif_reader kReader = {1, GetPosition, Read, Seek, WaitForFileSize};

struct TContextFree {
    void operator()(heif_context* c) const { Heif().heif_context_free(c); }
};
struct THandleFree {
    void operator()(heif_image_handle* h) const { Heif().heif_image_handle_release(h); }
};
struct TImageFree {
    void operator()(heif_image* i) const { Heif().heif_image_release(i); }
};
struct TOptionsFree {
    void operator()(heif_decoding_options* o) const { Heif().heif_decoding_options_free(o); }
};

// Opens the file's primary image; null with the reason in error.
std::unique_ptr<heif_image_handle, THandleFree> OpenPrimary(TFdSource& source, std::unique_ptr<heif_context, TContextFree>& context,
                                                             std::string& error)
{
    const TLibheif& heif = Heif();
    if (!heif.Loaded) {
        error = "libheif";
        return nullptr;
    }
    context.reset(heif.heif_context_alloc());
    if (!context) {
        error = "libheif";
        return nullptr;
    }
    heif_error err = heif.heif_context_read_from_reader(context.get(), &kReader, &source, nullptr);
    if (err.code != heif_error_Ok) {
        error = err.message ? err.message : "libheif";
        return nullptr;
    }
    heif_image_handle* handle = nullptr;
    err = heif.heif_context_get_primary_image_handle(context.get(), &handle);
    if (err.code != heif_error_Ok || !handle) {
        error = err.message ? err.message : "libheif";
        return nullptr;
    }
    return std::unique_ptr<heif_image_handle, THandleFree>(handle);
}

} // namespace

bool HeifAvailable()
{
    return Heif().Loaded;
}

namespace {

// An image of the file decoded whole, turned and mirrored as its own properties say; null on
// failure with libheif's text in detail.
QImage DecodeHandle(heif_image_handle* handle, std::string& detail)
{
    const TLibheif& heif = Heif();
    const bool alpha = heif.heif_image_handle_has_alpha_channel(handle) != 0;
    std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif.heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    // Four bytes a pixel even without alpha (libheif then sets it opaque), so an opaque photo is
    // scaled down from libheif's own buffer, and only the small picture is copied.
    const heif_error err = heif.heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    std::unique_ptr<heif_image, TImageFree> image(decoded);
    if (err.code != heif_error_Ok || !image) {
        detail = err.message ? err.message : "libheif";
        return QImage();
    }
    int stride = 0;
    const uint8_t* data = heif.heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif.heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif.heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!data || width <= 0 || height <= 0) {
        detail = "no picture";
        return QImage();
    }
    if (alpha) {
        // A view on libheif's buffer, premultiplied (and so copied) before the buffer goes.
        const QImage view(data, width, height, stride, QImage::Format_RGBA8888);
        return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The buffer itself, which Qt scales as it is; libheif's image goes with the last copy of
    // this one, on whichever thread that is (heif_image_release may be called on any).
    return QImage(data, width, height, stride, QImage::Format_RGBX8888,
                  [](void* buffer) { Heif().heif_image_release(static_cast<heif_image*>(buffer)); }, image.release());
}

// The first thumbnail of the primary image that may stand in for it at target, decoded; null
// when none may or it fails.
QImage DecodeThumbnail(heif_image_handle* primary, int width, int height, QSize target)
{
    const TLibheif& heif = Heif();
    const int count = heif.heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 16)
        return QImage();
    heif_item_id ids[16];
    const int listed = heif.heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, count);
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (heif.heif_image_handle_get_thumbnail(primary, ids[i], &raw).code != heif_error_Ok || !raw)
            continue;
        const std::unique_ptr<heif_image_handle, THandleFree> thumbnail(raw);
        const int thumbWidth = heif.heif_image_handle_get_width(thumbnail.get());
        const int thumbHeight = heif.heif_image_handle_get_height(thumbnail.get());
        // Never larger than the photo, whose size the program's limit has passed.
        if (thumbWidth > width || thumbHeight > height || !ThumbnailFits(thumbWidth, thumbHeight, width, height, target))
            continue;
        std::string detail;
        QImage image = DecodeHandle(thumbnail.get(), detail);
        // What is decoded must be what the boxes promised, or the photo is decoded after all.
        if (!image.isNull() && ThumbnailFits(image.width(), image.height(), width, height, target))
            return image;
    }
    return QImage();
}

} // namespace

THeifDecoded DecodeHeif(int fd, long long fileSize, QSize target, const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    THeifDecoded result;
    const auto fail = [&result](THeifOutcome outcome, std::string detail) {
        result.Outcome = outcome;
        result.Detail = std::move(detail);
        return result;
    };
    if (cancelled())
        return fail(THeifOutcome::Cancelled, {});
    TFdSource source{fd, fileSize};
    std::unique_ptr<heif_context, TContextFree> context;
    std::string error;
    const auto handle = OpenPrimary(source, context, error);
    if (!handle)
        return fail(THeifOutcome::Damaged, error);
    // The size as shown, before anything is decoded.
    const TLibheif& heif = Heif();
    result.Width = heif.heif_image_handle_get_width(handle.get());
    result.Height = heif.heif_image_handle_get_height(handle.get());
    if (result.Width <= 0 || result.Height <= 0)
        return fail(THeifOutcome::Damaged, "no picture");
    if (!WithinPixelLimit(result.Width, result.Height))
        return fail(THeifOutcome::TooLarge, {});
    if (target.isValid() && !target.isEmpty()) {
        result.Image = DecodeThumbnail(handle.get(), result.Width, result.Height, target);
        if (!result.Image.isNull()) {
            result.Outcome = THeifOutcome::Decoded;
            result.FromThumbnail = true;
            return result;
        }
    }
    if (cancelled())
        return fail(THeifOutcome::Cancelled, {});
    result.Image = DecodeHandle(handle.get(), error);
    if (result.Image.isNull())
        return fail(THeifOutcome::Damaged, error);
    if (cancelled())
        return fail(THeifOutcome::Cancelled, {});
    result.Outcome = THeifOutcome::Decoded;
    return result;
}

} // namespace pellarino
