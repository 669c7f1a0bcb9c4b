// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "GameFiles.h"

#include <string>
#include <string_view>
#include <vector>

namespace pellarino {


using TLines = std::vector<std::string>;

enum class TLineKind { Blank, Heading, Underline, Picture };

// Splits file content into lines: CR LF, a lone CR and a lone LF each end a line; a line end
// at the very end begins no further line; the first NUL ends the text.
TLines SplitLines(std::string_view bytes);

// The bytes of a written list: every line followed by CR LF; an empty list gives no bytes.
std::string JoinLines(const TLines& lines);

TLineKind LineKind(std::string_view line);

// Comment lines (headings and underlines) are those whose trimmed text begins with ';'.
bool IsCommentLine(std::string_view line);
// The underline test: the second character of the trimmed line is '='.
bool UnderlineTest(std::string_view line);

// What the editor's list box shows for a line: the text behind ';' (at most 255 characters)
// for a comment line, else the file name part of the trimmed line. Same encoding as the line.
std::string DisplayText(std::string_view line);

// The first n characters of a line's text: code points when the bytes are UTF-8, else bytes.
std::string LeftChars(std::string_view bytes, std::size_t n);
std::size_t CharCount(std::string_view bytes);

// The play list: the picture lines in file order, untrimmed.
TLines PlayListFromLines(const TLines& lines);

} // namespace pellarino
