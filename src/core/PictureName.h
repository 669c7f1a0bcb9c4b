// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pellarino {

// What a picture is called when a card is read out, made from its file name (UTF-8): the name
// without folder and extension, its words apart, numbers a parent did not mean as words left
// out ("Hund_02.jpg" → "Hund", "Oma-und-Opa 2019.png" → "Oma und Opa"), and a camera's
// numbered file as "Bild" with its number ("IMG_1234.HEIC" → "Bild 1234").
std::string SpokenPictureName(std::string_view shownPath);

} // namespace pellarino
