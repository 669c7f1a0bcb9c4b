// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureName.h"

#include "Text.h"

#include <vector>

namespace pellarino {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Separators between words; bytes of UTF-8 characters beyond ASCII count as letters.
bool IsSeparator(char c)
{
    return c == '_' || c == '-' || c == '.' || c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' || c == '~' || c == '+';
}

// Words and digit runs, each a token of its own ("IMG20240612" → "IMG", "20240612").
std::vector<std::string> Tokens(std::string_view stem)
{
    std::vector<std::string> tokens;
    std::string current;
    const auto flush = [&] {
        if (!current.empty())
            tokens.push_back(std::move(current));
        current.clear();
    };
    for (const char c : stem) {
        if (IsSeparator(c)) {
            flush();
            continue;
        }
        if (!current.empty() && IsDigit(c) != IsDigit(current.back()))
            flush();
        current += c;
    }
    flush();
    return tokens;
}

bool IsNumber(const std::string& token)
{
    return !token.empty() && IsDigit(token.front());
}

// The names cameras and phones give their photos before the number.
bool IsCameraPrefix(const std::string& token)
{
    const std::string lower = LowerAscii(token);
    for (const char* prefix : {"img", "dsc", "dscn", "dscf", "dcim", "pxl", "pic", "photo", "foto", "bild", "image", "p", "wp", "sam",
                               "cimg", "imag", "mvimg", "screenshot", "bildschirmfoto"})
        if (lower == prefix)
            return true;
    return false;
}

} // namespace

std::string SpokenPictureName(std::string_view shownPath)
{
    const std::string name = FileNamePart(shownPath);
    std::string_view stem = name;
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos && dot > 0)
        stem = stem.substr(0, dot);
    const std::vector<std::string> tokens = Tokens(stem);

    // A camera's prefix says nothing about the picture; its number tells photos apart.
    const bool camera = !tokens.empty() && IsCameraPrefix(tokens.front());
    std::string words;
    std::string numbers;
    for (std::size_t i = camera ? 1 : 0; i < tokens.size(); ++i) {
        std::string& into = IsNumber(tokens[i]) ? numbers : words;
        if (!into.empty())
            into += ' ';
        into += tokens[i];
    }
    if (!words.empty())
        return words;
    return numbers.empty() ? std::string("Bild") : "Bild " + numbers;
}

} // namespace pellarino
