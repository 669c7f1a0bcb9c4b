// SPDX-License-Identifier: GPL-2.0-or-later
// HEIC photos through the Windows Imaging Component: Windows decodes them with the HEIF and HEVC
// extensions from the Microsoft Store, which most systems with a phone's photos have. The code
// takes any format WIC reads (the tests give it PNG, JPEG and TIFF, which Wine's WIC reads too).
#include "SystemCodecs.h"

#include "JpegDecoder.h"
#include "Limits.h"

#include <io.h>
#include <windows.h>
#include <wincodec.h>

namespace pellarino {

namespace {

// Releases a COM interface when it goes.
template <class T>
struct TCom {
    T* P = nullptr;
    TCom() = default;
    TCom(const TCom&) = delete;
    TCom& operator=(const TCom&) = delete;
    ~TCom()
    {
        if (P)
            P->Release();
    }
    T* operator->() const { return P; }
};

// COM on the calling thread (a decode worker) for the length of one picture. A thread already
// in another apartment keeps it: WIC's objects work in either.
struct TComOnThisThread {
    HRESULT Result = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~TComOnThisThread()
    {
        if (SUCCEEDED(Result))
            ::CoUninitialize();
    }
};

// The file mapped read-only: WIC reads it from memory, nothing is copied. While it is mapped,
// Windows lets nobody cut the file short.
struct TMappedFile {
    HANDLE Mapping = nullptr;
    const BYTE* View = nullptr;
    explicit TMappedFile(int fd)
    {
        const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
        if (file == INVALID_HANDLE_VALUE)
            return;
        Mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (Mapping)
            View = static_cast<const BYTE*>(::MapViewOfFile(Mapping, FILE_MAP_READ, 0, 0, 0));
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile()
    {
        if (View)
            ::UnmapViewOfFile(View);
        if (Mapping)
            ::CloseHandle(Mapping);
    }
};

TDecodeAnswer Failed(TPictureFailure failure)
{
    TDecodeAnswer answer;
    answer.Failure = std::move(failure);
    return answer;
}

// The codec is not there: no decoder for the container, or (HEIC) none for the HEVC inside.
bool CodecMissing(HRESULT result)
{
    constexpr HRESULT kNoMediaCodec = static_cast<HRESULT>(0xC00D5212); // MF_E_TOPO_CODEC_NOT_FOUND
    return result == WINCODEC_ERR_COMPONENTNOTFOUND || result == kNoMediaCodec;
}

// The EXIF orientation (1 to 8) the frame's metadata gives; 1 where it gives none.
int OrientationOf(IWICBitmapFrameDecode* frame)
{
    TCom<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(&reader.P)))
        return 1;
    PROPVARIANT value;
    ::PropVariantInit(&value);
    int orientation = 1;
    if (SUCCEEDED(reader->GetMetadataByName(L"System.Photo.Orientation", &value)) && value.vt == VT_UI2 &&
        value.uiVal >= 1 && value.uiVal <= 8)
        orientation = value.uiVal;
    ::PropVariantClear(&value);
    return orientation;
}

} // namespace

bool SystemDecodesHeic()
{
    return true;
}

TDecodeAnswer DecodeWithSystemCodecs(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel)
{
    const TPictureKind kind = task.Kind;
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (size <= 0 || size > 0xFFFFFFFFLL)
        return Failed(TPictureFailure::Invalid(kind, {}));
    const TMappedFile file(fd);
    if (!file.View)
        return Failed(TPictureFailure::CannotOpen({}));
    const TComOnThisThread com;
    TCom<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory.P))))
        return Failed(TPictureFailure::LibraryMissing(TFailureDetail::NoSystemCodec, kind));
    TCom<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream.P)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.View), static_cast<DWORD>(size))))
        return Failed(TPictureFailure::Invalid(kind, {}));
    TCom<IWICBitmapDecoder> decoder;
    HRESULT result = factory->CreateDecoderFromStream(stream.P, nullptr, WICDecodeMetadataCacheOnDemand, &decoder.P);
    if (CodecMissing(result))
        return Failed(TPictureFailure::LibraryMissing(TFailureDetail::NoSystemCodec, kind));
    TCom<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(result) || FAILED(decoder->GetFrame(0, &frame.P)) || FAILED(frame->GetSize(&width, &height)) ||
        width == 0 || height == 0)
        return Failed(TPictureFailure::Invalid(kind, {}));
    if (!WithinPixelLimit(width, height))
        return Failed(TPictureFailure::TooManyPixels(width, height));
    const int orientation = OrientationOf(frame.P);
    const bool turned = orientation >= 5;
    const QSize stored(static_cast<int>(width), static_cast<int>(height));
    const QSize shown = turned ? stored.transposed() : stored;
    if (cancelled())
        return Failed(TPictureFailure::Of(TFailureKind::Cancelled, TFailureDetail::Cancelled, {}));

    // Scaled while decoding to what the game keeps, so a large photo is never held whole.
    const QSize kept = turned ? KeptSize(shown, task).transposed() : KeptSize(shown, task);
    IWICBitmapSource* source = frame.P;
    TCom<IWICBitmapScaler> scaler;
    if (kept != stored) {
        if (FAILED(factory->CreateBitmapScaler(&scaler.P)) ||
            FAILED(scaler->Initialize(frame.P, static_cast<UINT>(kept.width()), static_cast<UINT>(kept.height()),
                                      WICBitmapInterpolationModeFant)))
            return Failed(TPictureFailure::Invalid(kind, {}));
        source = scaler.P;
    }
    TCom<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter.P)) ||
        FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return Failed(TPictureFailure::Invalid(kind, {}));
    // Blue, green, red, alpha in memory, premultiplied: Qt's premultiplied ARGB on this machine.
    QImage image(kept, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return Failed(TPictureFailure::Of(TFailureKind::Damaged, TFailureDetail::Other, {}));
    result = converter->CopyPixels(nullptr, static_cast<UINT>(image.bytesPerLine()), static_cast<UINT>(image.sizeInBytes()),
                                   image.bits());
    if (CodecMissing(result))
        return Failed(TPictureFailure::LibraryMissing(TFailureDetail::NoSystemCodec, kind));
    if (FAILED(result))
        return Failed(TPictureFailure::Invalid(kind, {}));
    if (cancelled())
        return Failed(TPictureFailure::Of(TFailureKind::Cancelled, TFailureDetail::Cancelled, {}));
    TDecodeAnswer answer;
    answer.Image = Oriented(image, orientation);
    answer.Whole = shown;
    return answer;
}

} // namespace pellarino
