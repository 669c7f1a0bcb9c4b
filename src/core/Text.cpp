// SPDX-License-Identifier: GPL-2.0-or-later
#include "Text.h"

#include <algorithm>
#include <array>

namespace pellarino {

// Turns stored bytes into UTF-8 text and back, and offers small helpers for names, paths, messages
// and numbers. Validity as UTF-8 decides which encoding a text is taken for, with Windows-1252 as
// the fallback, and one strict decoder serves both that check and the way back to single bytes. A
// single table maps the bytes 0x80 to 0x9F in both directions. The functions share no changing
// state and return new values.
std::string Trim(std::string_view s)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // trimmed as blanks, cutting UTF-8 letters apart.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string LowerAscii(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string FileNamePart(std::string_view path)
{
    // A path that ends in a separator gives an empty name.
    const auto pos = path.find_last_of("\\/:");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

namespace {

// Decodes the UTF-8 sequence at i into cp and moves i past it; false for anything that is not
// well-formed UTF-8 (overlong forms, surrogates and code points beyond U+10FFFF included).
bool DecodeUtf8(std::string_view bytes, std::size_t& i, std::uint32_t& cp)
{
    const auto c = static_cast<unsigned char>(bytes[i]);
    int extra = 0;
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    }
    // 0xC0 and 0xC1 could start only overlong forms, so two-byte leads begin at 0xC2. Bytes 0x80
    // to 0xBF are continuations and cannot lead.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return false;
    }
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end fails
    // before anything beyond it is read.
    if (i + extra >= bytes.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(bytes[i + k]);
        if ((cc & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the
        // euro sign.
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return false;
    // i moves only on success; after a failure it still points at the bad sequence.
    i += extra + 1;
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    std::uint32_t cp = 0;
    while (i < bytes.size())
        if (!DecodeUtf8(bytes, i, cp))
            return false;
    return true;
}

namespace {

// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves the byte undefined
// (those bytes are then taken as the C1 control of the same number).
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

std::uint32_t Cp1252CodePoint(unsigned char c)
{
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
        return kCp1252High[c - 0x80];
    return c;
}

// Picks the shortest form that holds the code point: U+00FC becomes C3 BC.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string BytesToUtf8(std::string_view bytes)
{
    // UTF-8 must be tried first, since the Windows-1252 conversion accepts any bytes and would
    // turn C3 BC into two characters instead of one.
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string Utf8ToBytesLike(std::string_view utf8, std::string_view line)
{
    // A line of ASCII alone reads the same in both encodings, so it cannot tell which one to keep.
    const bool beyondAscii = std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (beyondAscii && IsValidUtf8(line) && IsValidUtf8(utf8))
        return std::string(utf8);
    return Utf8ToStoredBytes(utf8);
}

std::string Utf8ToStoredBytes(std::string_view utf8)
{
    // The loop below relies on this check: it ignores the decoder's result, and a failed decode
    // would leave i in place forever.
    if (!IsValidUtf8(utf8))
        return std::string(utf8);
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = 0;
        DecodeUtf8(utf8, i, cp); // well-formed: checked above
        // These code points equal their Windows-1252 byte. The rest are searched in the table,
        // where U+20AC at index 0 gives byte 0x80.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] == cp) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        }
        // One character without a byte sends the whole text back as UTF-8, so a result never mixes
        // the two encodings.
        if (!found)
            return std::string(utf8);
    }
    return out;
}

std::string WithFullStop(std::string_view message)
{
    std::string out(message);
    // Compared as unsigned, so a message ending in a character beyond ASCII gets its stop; one
    // ending in '!' or ')' does not, as both sort before '.'.
    if (!out.empty() && static_cast<unsigned char>(out.back()) > static_cast<unsigned char>('.'))
        out += '.';
    return out;
}

std::string FormatMessage(std::string_view pattern, std::string_view arg)
{
    std::string out(pattern);
    const auto pos = out.find("%s");
    // The inserted text is not searched again, so a "%s" inside arg stays. A pattern without the
    // placeholder comes back unchanged.
    if (pos != std::string::npos)
        out.replace(pos, 2, arg);
    return out;
}

std::string FormatMessage(std::string_view pattern, long long arg)
{
    std::string out(pattern);
    const auto pos = out.find("%d");
    if (pos != std::string::npos)
        out.replace(pos, 2, std::to_string(arg));
    return out;
}

std::optional<std::int32_t> StrToInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix, so "-$10" is -16.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Blanks, a sign or a prefix with no digit after them fail here.
    if (i >= text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Checking the limit after each digit keeps the 64-bit value from overflowing, however
        // long the text. Decimal is let through up to 2147483648 so that the lowest negative
        // number can be read; without a minus sign that value is refused below.
        value = value * base + digit;
        // Hexadecimal may fill all 32 bits (as $FFFFFFFF = -1 does); decimal must fit the range.
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL))
            return std::nullopt;
    }
    if (base == 16) {
        // Negating as unsigned wraps without overflow: "-$1" gives 0xFFFFFFFF, which is -1.
        auto bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    if (value > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace pellarino

namespace pellarino {

std::string ToLocalPath(std::string_view storedPath, TDriveLetters drives)
{
    // Decoding comes first; in UTF-8 the byte of '\' never occurs inside a longer character, so
    // replacing byte by byte cannot damage one.
    std::string path = BytesToUtf8(storedPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Only the letter and colon go, so "D:Hund.jpg" becomes the relative Hund.jpg.
    if (drives == TDriveLetters::Dropped && path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.erase(0, 2);
    return path;
}

} // namespace pellarino
