// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellarino {

// The kinds of picture file the program reads.
enum class TPictureKind { Jpeg, Bitmap, Icon, Emf, Wmf, Png, Gif, Tiff, WebP, Heif, Avif };

// One entry of the open-picture dialog's list of types.
struct TPictureType {
    TPictureKind Kind;
    std::string Description;              // "PNG-Grafik"
    std::vector<std::string> Extensions;  // lower case, without the dot
};

// Every type in the order the dialog lists them: JPEG, bitmap, icon and the metafiles first,
// then the photos' and the web's formats.
const std::vector<TPictureType>& PictureTypes();

// The kind a file name's extension (without its dot, any letter case) stands for.
std::optional<TPictureKind> KindOfExtension(std::string_view extension);

// The kind the first bytes of a file show, when they carry a signature; metafiles without a
// placeable header have none. Looks at no more than the given bytes (64 are plenty).
std::optional<TPictureKind> KindOfContent(const unsigned char* data, std::size_t size);

// The message for a file of this kind whose data cannot be read. Bitmaps, icons and metafiles
// have their short message ("Bitmap ist ungültig"); the others name the file as it is shown, so a
// parent with hundreds of photos finds the broken one ("Das Bild „Urlaub\IMG_2044.HEIC“
// (HEIC-Foto) ist beschädigt oder unvollständig").
std::string InvalidPictureMessage(TPictureKind kind, std::string_view shownName);

} // namespace pellarino
