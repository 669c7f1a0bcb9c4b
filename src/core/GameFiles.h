// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The files of the game folder (the current directory), named as the list file names them.

namespace pellarino {

inline constexpr const char* kListFileName = "Bilderliste.TXT";
// The card back, loaded anew each time it is shown.
inline constexpr const char* kCardBack = "Bilder\\Blattteil.jpg";
inline constexpr const char* kMusicFileName = "Titelmusik.mp3";
// Where the open-picture dialog starts.
inline constexpr const char* kPicturesFolder = "Bilder";

} // namespace pellarino
