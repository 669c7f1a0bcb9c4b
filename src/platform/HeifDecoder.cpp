// SPDX-License-Identifier: GPL-2.0-or-later
#include "HeifDecoder.h"

#include "Limits.h"
#include "LoadedLibrary.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace pellarino {

namespace {

// libheif and the codecs it brings (HEVC and AV1, encoders included) are loaded when the first
// HEIF picture is read, not at start-up, where they would double the libraries the program loads
// before its window appears.
struct TLibheif {
// This list is expanded twice, once to declare a pointer for each function and once to look it up
// by the same name. A libheif function used below has to be added here, and the two expansions
// then stay in step.
#define PELLARINO_HEIF_FUNCTIONS(X)                                                                                        \
    X(heif_init) X(heif_context_alloc) X(heif_context_free) X(heif_context_read_from_reader)                               \
    X(heif_context_get_primary_image_handle) X(heif_image_handle_release) X(heif_image_handle_get_width)                  \
    X(heif_image_handle_get_height) X(heif_image_handle_has_alpha_channel) X(heif_decoding_options_alloc)                  \
    X(heif_decoding_options_free) X(heif_decode_image) X(heif_image_release) X(heif_image_get_plane_readonly)            \
    X(heif_image_get_width) X(heif_image_get_height)
// decltype takes the type from libheif's own header, so calls through the pointer are checked like
// direct ones.
#define PELLARINO_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    PELLARINO_HEIF_FUNCTIONS(PELLARINO_HEIF_POINTER)
#undef PELLARINO_HEIF_POINTER
    bool Loaded = false;

    // One missing function makes Complete() false, and && then skips heif_init, whose pointer may
    // be null. Loaded must therefore be tested before any pointer is called.
    TLibheif()
    {
        TLoadedLibrary library("libheif.so.1");
#define PELLARINO_HEIF_TAKE(name) library.Take(name, #name);
        PELLARINO_HEIF_FUNCTIONS(PELLARINO_HEIF_TAKE)
#undef PELLARINO_HEIF_TAKE
        // The decoders are registered once for the program's lifetime.
        Loaded = library.Complete() && heif_init(nullptr).code == heif_error_Ok;
    }
};

// The function-local static is built once, even when several threads ask first together. A failed
// load is remembered too and not tried again.
const TLibheif& Heif()
{
    static const TLibheif library;
    return library;
}

// libheif reads through this: pread on the descriptor, so no shared file position is moved.
struct TFdSource {
    // Borrowed from the caller; nothing here closes it.
    int Fd;
    long long Size;
    long long Position = 0;
};

int64_t GetPosition(void* user)
{
    return static_cast<TFdSource*>(user)->Position;
}

// Delivers the whole request or reports failure. pread may return less than asked, so the loop
// goes on from there: of 100 bytes, 60 may come first and 40 next. End of file before the last
// byte counts as failure.
int Read(void* data, size_t size, void* user)
{
    auto* source = static_cast<TFdSource*>(user);
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(source->Fd, out, size, source->Position);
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
    // A position equal to Size is allowed: it is the end of the file, not beyond it.
    if (position < 0 || position > source->Size)
        return 1;
    source->Position = position;
    return 0;
}

// The file is complete from the start, so there is nothing to wait for and the answer is
// immediate. With Size 1000, target 1000 is reached and 1001 is beyond the end.
heif_reader_grow_status WaitForFileSize(int64_t target, void* user)
{
    return target > static_cast<TFdSource*>(user)->Size ? heif_reader_grow_status_size_beyond_eof
                                                        : heif_reader_grow_status_size_reached;
}

const heif_reader kReader = {1, GetPosition, Read, Seek, WaitForFileSize};

// The deleters go through the loaded table because libheif is not linked. unique_ptr skips them
// for null, so they do not run when loading failed.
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
        // The message pointer may be null, which a std::string must not be assigned from.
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

THeifDecoded DecodeHeif(int fd, long long fileSize, const std::atomic<bool>* cancel)
{
    // A null cancel means the call cannot be called off. Relaxed order is enough, as only the flag
    // itself is read.
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    THeifDecoded result;
    // Returns a copy of result as filled so far, so a TooLarge outcome still carries the width and
    // height.
    const auto fail = [&result](THeifOutcome outcome, std::string detail) {
        result.Outcome = outcome;
        result.Detail = std::move(detail);
        return result;
    };
    if (cancelled())
        return fail(THeifOutcome::Cancelled, {});
    // The context is given this object's address, so source is declared first and destroyed last;
    // the handle, declared after the context, is released before it.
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
    // Four bytes per pixel, as in the final ARGB32 image. The cast comes first because 50000 x
    // 50000 x 4 is 10,000,000,000, too much for a 32-bit int.
    if (static_cast<long long>(result.Width) * result.Height * 4 > kMaxPictureBytes)
        return fail(THeifOutcome::TooLarge, {});
    // Chooses both the layout asked of libheif and the QImage format of the view below; the two
    // must agree, at 4 bytes per pixel with alpha and 3 without.
    const bool alpha = heif.heif_image_handle_has_alpha_channel(handle.get()) != 0;
    std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif.heif_decoding_options_alloc());
    // Deeper pictures are brought to 8 bits per channel, which both view formats assume.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error err = heif.heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                                             alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    // Owned before the error is checked, so every return from here on releases it.
    std::unique_ptr<heif_image, TImageFree> image(decoded);
    if (err.code != heif_error_Ok || !image)
        return fail(THeifOutcome::Damaged, err.message ? err.message : "libheif");
    // heif_decode_image is not given the flag, so a cancel during decoding is noticed only now.
    if (cancelled())
        return fail(THeifOutcome::Cancelled, {});
    int stride = 0;
    // The stride is the distance between rows in bytes and may include padding: 101 RGB pixels
    // fill 303 bytes, but a row may take more.
    const uint8_t* data = heif.heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The view is sized by the decoded plane itself, not by the handle's size, so it matches the
    // buffer it reads.
    const int decodedWidth = heif.heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif.heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!data || decodedWidth <= 0 || decodedHeight <= 0)
        return fail(THeifOutcome::Damaged, "no picture");
    // A view on libheif's buffer, converted (and so copied) before the buffer goes.
    const QImage view(data, decodedWidth, decodedHeight, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The target format differs from both view formats, so this conversion really makes new
    // pixels; returning the view would leave it pointing into the released image.
    result.Image = view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.Outcome = THeifOutcome::Decoded;
    return result;
}

} // namespace pellarino
