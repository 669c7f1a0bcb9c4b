// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pellarino {

enum class TConvertResult { Ok, Failed, TimedOut };

// Converts metafile bytes to SVG. The converters are C libraries that trust their input, so
// the conversion runs in a child process: a damaged file that crashes or loops in them costs
// the child, never the game.
TConvertResult ConvertEmfToSvg(const std::string& emf, int timeoutMs, std::string& svg);
TConvertResult ConvertWmfToSvg(const std::string& wmf, int timeoutMs, std::string& svg);

// The records of a metafile, counted without converting it; counting stops after limit.
std::size_t MetafileRecordCount(const std::string& bytes, bool enhanced, std::size_t limit);

} // namespace pellarino
