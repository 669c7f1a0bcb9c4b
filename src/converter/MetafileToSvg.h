// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace pellarino {

// The conversions of the metafile converter, run inside its sandbox. Both libraries trust their
// input; the process they run in is what keeps a damaged file from harming the game.
bool EmfToSvg(const std::string& emf, std::string& svg);
// libwmf's SVG is repaired into XML that Qt Svg takes (see RepairWmfSvg).
bool WmfToSvg(const std::string& wmf, std::string& svg);

// libwmf copies text bytes of the metafile verbatim (Windows code page) and leaves '&' and '<'
// unescaped; this declares the encoding and escapes them.
std::string RepairWmfSvg(const std::string& svg);

} // namespace pellarino
