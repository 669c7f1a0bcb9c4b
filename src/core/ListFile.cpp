// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFile.h"

#include "Text.h"

#include <algorithm>

namespace pellarino {

// Turns the bytes of a picture list into lines and back, and sorts lines by what their trimmed
// text begins with. Both DisplayText and PlayListFromLines rest on that sorting, so a change to
// IsCommentLine alters what the editor shows and which lines can be played. CharCount and
// LeftChars decide between code points and bytes for the whole string at once: a single invalid
// sequence makes every byte count as a character.
TLines SplitLines(std::string_view bytes)
{
    const auto nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);

    TLines lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t start = i;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
            ++i;
        lines.emplace_back(bytes.substr(start, i - start));
        // CR is tested before LF so that a CR LF pair ends one line; "a\r\n\r\nb" gives "a", ""
        // and "b".
        if (i < bytes.size() && bytes[i] == '\r')
            ++i;
        if (i < bytes.size() && bytes[i] == '\n')
            ++i;
    }
    return lines;
}

std::string JoinLines(const TLines& lines)
{
    std::string out;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    out.reserve(size);
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool IsCommentLine(std::string_view line)
{
    const auto t = Trim(line);
    return !t.empty() && t[0] == ';';
}

bool UnderlineTest(std::string_view line)
{
    const auto t = Trim(line);
    // Does not look at the first character, so "a=b" passes too; LineKind therefore asks
    // IsCommentLine first. A lone ";" is too short and counts as a heading.
    return t.size() > 1 && t[1] == '=';
}

TLineKind LineKind(std::string_view line)
{
    if (Trim(line).empty())
        return TLineKind::Blank;
    if (!IsCommentLine(line))
        return TLineKind::Picture;
    return UnderlineTest(line) ? TLineKind::Underline : TLineKind::Heading;
}

std::size_t CharCount(std::string_view bytes)
{
    if (!IsValidUtf8(bytes))
        return bytes.size();
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(),
                                                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string LeftChars(std::string_view bytes, std::size_t n)
{
    if (!IsValidUtf8(bytes))
        return std::string(bytes.substr(0, n));
    std::size_t chars = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
            // The cut falls just before the lead byte of character n + 1, so no multi-byte
            // character is split.
            if (chars == n)
                return std::string(bytes.substr(0, i));
            ++chars;
        }
    }
    return std::string(bytes);
}

std::string DisplayText(std::string_view line)
{
    const auto t = Trim(line);
    if (IsCommentLine(t))
        return LeftChars(std::string_view(t).substr(1), 255);
    return FileNamePart(t);
}

TLines PlayListFromLines(const TLines& lines)
{
    TLines play;
    for (const auto& line : lines) {
        const auto kind = LineKind(line);
        if (kind == TLineKind::Picture)
            play.push_back(line);
    }
    return play;
}

} // namespace pellarino
