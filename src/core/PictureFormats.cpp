// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFormats.h"

#include "Text.h"

#include <cstring>

namespace pellarino {

// Identifies pictures in two independent ways, by file extension and by leading bytes, and words
// the message for one that is invalid. The table here serves both the extension lookup and the
// message, while KindOfContent carries its signatures in code and never consults the table. Either
// lookup returns an empty optional when nothing matches.
const std::vector<TPictureType>& PictureTypes()
{
    static const std::vector<TPictureType> types = {
        {TPictureKind::Jpeg, "JPEG-Grafikdatei", {"jpg"}},
        {TPictureKind::Jpeg, "JPEG-Grafikdatei", {"jpeg"}},
        {TPictureKind::Bitmap, "Bitmaps", {"bmp"}},
        {TPictureKind::Icon, "Symbole", {"ico"}},
        {TPictureKind::Emf, "Erweiterte Metadateien", {"emf"}},
        {TPictureKind::Wmf, "Metadateien", {"wmf"}},
        {TPictureKind::Png, "PNG-Grafik", {"png"}},
        {TPictureKind::Gif, "GIF-Grafik", {"gif"}},
        {TPictureKind::Tiff, "TIFF-Bild", {"tif", "tiff"}},
        {TPictureKind::WebP, "WebP-Bild", {"webp"}},
        {TPictureKind::Heif, "HEIC-Foto", {"heic", "heif"}},
        {TPictureKind::Avif, "AVIF-Bild", {"avif"}},
    };
    return types;
}

// The table's extensions are lower case and have no dot, so "JPG" is found but ".jpg" is not.
std::optional<TPictureKind> KindOfExtension(std::string_view extension)
{
    const std::string lower = LowerAscii(extension);
    for (const TPictureType& type : PictureTypes())
        for (const std::string& e : type.Extensions)
            if (e == lower)
                return type.Kind;
    return std::nullopt;
}

namespace {

bool At(const unsigned char* data, std::size_t size, std::size_t offset, std::string_view bytes)
{
    // The size is compared first, so short data simply fails to match and memcmp never reads past
    // its end.
    return size >= offset + bytes.size() && std::memcmp(data + offset, bytes.data(), bytes.size()) == 0;
}

// An ISO media file's brands ("ftyp" box): the major brand and the compatible ones.
std::optional<TPictureKind> KindOfBrands(const unsigned char* data, std::size_t size)
{
    if (!At(data, size, 4, "ftyp") || size < 16)
        return std::nullopt;
    // The box size is stored big-endian. A box of 24 bytes, for instance, has its major brand at 8
    // and compatible brands at 16 and 20.
    const std::size_t boxSize = (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) | (std::size_t{data[2]} << 8) | data[3];
    // A declared size beyond the data at hand is cut down to it, which keeps the loop inside the
    // buffer.
    const std::size_t end = std::min(size, boxSize);
    bool heif = false;
    bool avif = false;
    for (std::size_t offset = 8; offset + 4 <= end; offset += 4) {
        if (offset == 12)
            continue; // the minor version
        const std::string_view brand(reinterpret_cast<const char*>(data + offset), 4);
        avif = avif || brand == "avif" || brand == "avis";
        heif = heif || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
               brand == "hevx" || brand == "mif1" || brand == "msf1";
    }
    // AVIF is decided only after all brands are read and goes first, because such files often list
    // the general brand "mif1" as well, which alone would make them HEIF.
    if (avif)
        return TPictureKind::Avif;
    if (heif)
        return TPictureKind::Heif;
    return std::nullopt;
}

} // namespace

std::optional<TPictureKind> KindOfContent(const unsigned char* data, std::size_t size)
{
    if (At(data, size, 0, "\xFF\xD8\xFF"))
        return TPictureKind::Jpeg;
    if (At(data, size, 0, "\x89PNG\r\n\x1A\n"))
        return TPictureKind::Png;
    if (At(data, size, 0, "GIF87a") || At(data, size, 0, "GIF89a"))
        return TPictureKind::Gif;
    // Bytes 4 to 7 hold the RIFF length, which varies from file to file, so they are left
    // unchecked.
    if (At(data, size, 0, "RIFF") && At(data, size, 8, "WEBP"))
        return TPictureKind::WebP;
    // The explicit length is needed where a signature contains a NUL: built from the bare literal,
    // the view would end there and match on fewer bytes.
    if (At(data, size, 0, std::string_view("II*\0", 4)) || At(data, size, 0, std::string_view("MM\0*", 4)))
        return TPictureKind::Tiff;
    if (const auto brands = KindOfBrands(data, size))
        return brands;
    if (At(data, size, 0, "BM") && size >= 18)
        return TPictureKind::Bitmap;
    if (At(data, size, 0, std::string_view("\0\0\1\0", 4)))
        return TPictureKind::Icon;
    // The first four bytes are too common to decide alone, so the mark at offset 40 must be there
    // too, which takes at least 44 bytes.
    if (At(data, size, 0, std::string_view("\1\0\0\0", 4)) && At(data, size, 40, " EMF"))
        return TPictureKind::Emf;
    if (At(data, size, 0, "\xD7\xCD\xC6\x9A"))
        return TPictureKind::Wmf; // placeable metafile
    return std::nullopt;
}

std::string InvalidPictureMessage(TPictureKind kind, std::string_view shownName)
{
    switch (kind) {
    case TPictureKind::Bitmap:
        return "Bitmap ist ungültig";
    case TPictureKind::Icon:
        return "Symbol ist ungültig";
    case TPictureKind::Emf:
    case TPictureKind::Wmf:
        return "Metadatei ist ungültig";
    default:
        break;
    }
    // Takes the description from the first row of that kind, so both JPEG rows need the same text.
    // A PNG shown as "a.png" is reported with that name and "PNG-Grafik".
    for (const TPictureType& type : PictureTypes())
        if (type.Kind == kind)
            return "Das Bild „" + std::string(shownName) + "“ (" + type.Description + ") ist beschädigt oder unvollständig";
    return "Bild ist ungültig";
}

} // namespace pellarino
