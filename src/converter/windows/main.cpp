// SPDX-License-Identifier: GPL-2.0-or-later
// pellarino-metafile.exe: draws one metafile for the game, which starts it beside itself.
//   pellarino-metafile.exe emf|wmf WIDTH HEIGHT  <metafile  >answer
// Windows draws metafiles itself (GDI), on white at WIDTH × HEIGHT. Exit code 0 with the decoder
// helpers' answer (DecoderWireFormat.h) and the pixels behind it on standard output, 1 when the
// file is refused. The game starts it inside a job object that limits its memory and processor time and
// allows it no process of its own.
#include "DecoderWireFormat.h"
#include "Limits.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ReadAll(HANDLE from, std::string& bytes, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer, sizeof buffer, &got, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE;
        if (got == 0)
            return true;
        if (bytes.size() + got > limit)
            return false;
        bytes.append(buffer, got);
    }
}

bool WriteAll(HANDLE to, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(to, bytes.data() + done, static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20)), &written,
                         nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::int16_t Read16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A WMF as an enhanced metafile, sized by its placeable header where it has one.
HENHMETAFILE WmfAsEmf(const std::string& wmf)
{
    std::size_t at = 0;
    METAFILEPICT picture{MM_ANISOTROPIC, 0, 0, nullptr};
    if (wmf.size() >= 22 && Read32(wmf, 0) == 0x9AC6CDD7u) {
        const int left = Read16(wmf, 6);
        const int top = Read16(wmf, 8);
        const int right = Read16(wmf, 10);
        const int bottom = Read16(wmf, 12);
        const int inch = static_cast<unsigned short>(Read16(wmf, 14));
        if (inch > 0) {
            // In hundredths of a millimetre.
            picture.xExt = static_cast<LONG>(std::abs(right - left) * 2540LL / inch);
            picture.yExt = static_cast<LONG>(std::abs(bottom - top) * 2540LL / inch);
        }
        at = 22;
    }
    if (wmf.size() <= at)
        return nullptr;
    return ::SetWinMetaFileBits(static_cast<UINT>(wmf.size() - at), reinterpret_cast<const BYTE*>(wmf.data() + at), nullptr,
                                picture.xExt > 0 && picture.yExt > 0 ? &picture : nullptr);
}

// Draws the metafile on white over width × height and gives it as the decoder helpers' answer
// (DecoderWireFormat.h) with the pixels behind it.
bool Draw(HENHMETAFILE emf, int width, int height, std::string& answer)
{
    ENHMETAHEADER header{};
    if (!::GetEnhMetaFileHeader(emf, sizeof header, &header) || header.dSignature != ENHMETA_SIGNATURE)
        return false;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height; // top-down, as the answer holds its lines
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = dc ? ::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap) {
        if (dc)
            ::DeleteDC(dc);
        return false;
    }
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT area{0, 0, width, height};
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const bool drawn = ::PlayEnhMetaFile(dc, emf, &area);
    ::GdiFlush();
    if (drawn) {
        pellarino::wire::TAnswer head;
        head.Width = width;
        head.Height = height;
        head.BytesPerLine = width * 4;
        head.Format = pellarino::wire::kRgb32;
        head.WholeWidth = width;
        head.WholeHeight = height;
        const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
        answer.assign(reinterpret_cast<const char*>(&head), sizeof head);
        answer.append(static_cast<const char*>(bits), bytes);
        // GDI leaves the fourth byte of each pixel empty; the answer's pixels are opaque.
        for (std::size_t at = sizeof head + 3; at < answer.size(); at += 4)
            answer[at] = static_cast<char>(0xFF);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return drawn;
}

int Side(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 1 << 20 ? static_cast<int>(value) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "emf") != 0 && std::strcmp(argv[1], "wmf") != 0))
        std::_Exit(2);
    const int width = Side(argv[2]);
    const int height = Side(argv[3]);
    if (width <= 0 || height <= 0 || !pellarino::WithinPixelLimit(width, height))
        std::_Exit(2);
    // No box of Windows' own for a fault: the game sees the exit code.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::string metafile;
    if (!ReadAll(::GetStdHandle(STD_INPUT_HANDLE), metafile, static_cast<std::size_t>(pellarino::kMaxPictureBytes)))
        std::_Exit(1);
    const HENHMETAFILE emf = std::strcmp(argv[1], "emf") == 0
                                 ? ::SetEnhMetaFileBits(static_cast<UINT>(metafile.size()), reinterpret_cast<const BYTE*>(metafile.data()))
                                 : WmfAsEmf(metafile);
    std::string answer;
    const bool ok = emf && Draw(emf, width, height, answer);
    std::_Exit(ok && WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), answer) ? 0 : 1);
}
