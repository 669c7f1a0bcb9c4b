// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace pellarino {

// The path as this host finds it, whatever the letter case of its parts: game folders made on
// Windows name "bilder\tiere\maus.jpg" for Bilder/Tiere/Maus.jpg. When the exact path exists it
// is returned as it is, without reading any folder. Otherwise each part that does not exist is
// looked up in its folder ignoring case; among several matches the first in byte order wins.
// A part that cannot be found leaves the path as given, so messages name what the list says.
std::string FindFile(const std::string& path);

} // namespace pellarino
