// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellarino {

// Removes leading and trailing characters with codes 0 to 32.
std::string Trim(std::string_view s);

// The ASCII letters made lower case, every other byte kept: the letter case rule of file name
// extensions and of the registry's names.
std::string LowerAscii(std::string_view s);

// What follows the last '\', '/' or ':' of a path; the whole text when it holds none.
std::string FileNamePart(std::string_view path);

bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);

// Bytes from the list file as text to show or open: UTF-8 when they are valid UTF-8,
// Windows-1252 otherwise.
std::string BytesToUtf8(std::string_view bytes);

// A new line for the list file: Windows-1252 when every character fits, else the UTF-8 as is.
std::string Utf8ToStoredBytes(std::string_view utf8);

// New text for an existing line of the list file, in that line's own encoding: UTF-8 when the
// line is UTF-8 with characters beyond ASCII, else as Utf8ToStoredBytes stores new lines.
std::string Utf8ToBytesLike(std::string_view utf8, std::string_view line);

// The error box appends a full stop when the message's last character sorts after '.'.
std::string WithFullStop(std::string_view message);

// Replaces the first "%s" or "%d" in a message pattern.
std::string FormatMessage(std::string_view pattern, std::string_view arg);
std::string FormatMessage(std::string_view pattern, long long arg);

// The platform's integer conversion: leading blanks, an optional sign, decimal digits, or
// hexadecimal digits after "$", "x", "X" or "0x". Anything else fails, trailing blanks too.
std::optional<std::int32_t> StrToInt(std::string_view text);

} // namespace pellarino

namespace pellarino {

// Whether the host's paths begin with drive letters (Windows) or not: a list made on Windows
// names "D:\Fotos\Hund.jpg", which elsewhere is looked for as /Fotos/Hund.jpg.
enum class TDriveLetters { Dropped, Kept };

// A path from the list file as the host opens it: decoded to UTF-8, '\' taken as '/', and a
// leading drive letter dropped where the host has none, so "Bilder\Blattteil.jpg" is
// Bilder/Blattteil.jpg below the current directory.
std::string ToLocalPath(std::string_view storedPath, TDriveLetters drives);

} // namespace pellarino
