// SPDX-License-Identifier: GPL-2.0-or-later
#include "RegFile.h"

#include "Text.h"

#include <cstdio>
#include <unordered_map>

namespace pellarino {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted name with \" and \\ escapes; gives the position after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& name)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    name.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c == '\\' && pos < line.size())
            name += line[pos++];
        else
            name += c;
    }
    return false;
}

std::string Quoted(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Removes trailing blanks, control characters and backslashes, so that no data ends in one and
// what is written reads back the same; tells whether a backslash was among them.
bool TrimEndAndBackslashes(std::string& s)
{
    bool backslash = false;
    while (!s.empty() && (static_cast<unsigned char>(s.back()) <= 32 || s.back() == '\\')) {
        backslash = backslash || s.back() == '\\';
        s.pop_back();
    }
    return backslash;
}

// The line that starts at i, with the continuation lines of long hex data joined to it; i moves
// past it.
std::string NextLine(std::string_view text, std::size_t& i)
{
    std::string line;
    for (;;) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos)
            end = text.size();
        line += Trim(text.substr(i, end - i));
        i = end;
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
        // A backslash at the end continues the line (long hex data).
        if (!TrimEndAndBackslashes(line) || i >= text.size())
            return line;
    }
}

} // namespace

TRegFile TRegFile::Parse(std::string_view text)
{
    TRegFile file;
    TKey* current = nullptr;
    // Names already seen, so that a file of many keys and values is read in linear time: a key
    // that comes again continues the first, a value that comes again replaces the first.
    std::unordered_map<std::string, std::size_t> keys;
    std::vector<std::unordered_map<std::string, std::size_t>> values;
    std::unordered_map<std::string, std::size_t>* currentValues = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string line = NextLine(text, i);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const auto close = line.rfind(']');
            if (close == std::string::npos || close < 2) {
                current = nullptr;
                continue;
            }
            const auto name = line.substr(1, close - 1);
            // Names are the registry's: equal but for the letter case of ASCII letters.
            const auto [at, added] = keys.emplace(LowerAscii(name), file.FKeys.size());
            if (added) {
                file.AddKey(name);
                values.emplace_back();
            }
            current = &file.FKeys[at->second];
            currentValues = &values[at->second];
            continue;
        }
        if (!current)
            continue;
        std::size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            pos = 1;
        } else if (!ParseQuoted(line, pos, name)) {
            continue;
        }
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            continue;
        std::string data = Trim(std::string_view(line).substr(pos + 1));
        TrimEndAndBackslashes(data);
        const auto [at, added] = currentValues->emplace(LowerAscii(name), current->Values.size());
        if (added)
            current->Values.push_back({name, data});
        else
            current->Values[at->second].Data = data;
    }
    return file;
}

std::string TRegFile::Serialize() const
{
    std::string out = "REGEDIT4\r\n";
    for (const auto& key : FKeys) {
        out += "\r\n[" + key.Name + "]\r\n";
        for (const auto& value : key.Values)
            out += (value.Name.empty() ? std::string("@") : Quoted(value.Name)) + "=" + value.Data + "\r\n";
    }
    out += "\r\n";
    return out;
}

TRegFile::TKey* TRegFile::FindKey(std::string_view name)
{
    for (auto& key : FKeys)
        if (EqualNoCase(key.Name, name))
            return &key;
    return nullptr;
}

TRegFile::TKey& TRegFile::AddKey(std::string_view name)
{
    FKeys.push_back({std::string(name), {}});
    return FKeys.back();
}

namespace {

template <class TKeyType>
auto FindIn(TKeyType& key, std::string_view name) -> decltype(&key.Values.front())
{
    for (auto& value : key.Values)
        if (EqualNoCase(value.Name, name))
            return &value;
    return nullptr;
}

} // namespace

const TRegFile::TValue* TRegFile::FindValue(const TKey& key, std::string_view name)
{
    return FindIn(key, name);
}

TReadResult TRegFile::ReadDword(const TKey& key, std::string_view name, std::int32_t& value)
{
    const TValue* found = FindValue(key, name);
    if (!found)
        return TReadResult::Missing;
    std::string_view data = found->Data;
    if (StartsWithNoCase(data, "dword:")) {
        const auto digits = data.substr(6);
        if (digits.empty() || digits.size() > 8)
            return TReadResult::NotDword;
        std::uint32_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return TReadResult::NotDword;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        value = static_cast<std::int32_t>(v);
        return TReadResult::Ok;
    }
    if (StartsWithNoCase(data, "hex(4):")) {
        std::vector<std::uint8_t> bytes;
        std::string_view rest = data.substr(7);
        std::size_t pos = 0;
        while (pos < rest.size()) {
            const auto comma = rest.find(',', pos);
            const auto part = Trim(rest.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
            if (part.size() != 2 || HexDigit(part[0]) < 0 || HexDigit(part[1]) < 0)
                return TReadResult::NotDword;
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(part[0]) * 16 + HexDigit(part[1])));
            if (comma == std::string_view::npos)
                break;
            pos = comma + 1;
            // A comma at the very end: a continuation that never came.
            if (pos == rest.size())
                return TReadResult::NotDword;
        }
        if (bytes.size() > 4)
            return TReadResult::TooLong;
        // Shorter data is read as far as it goes, little-endian, as the registry reads a DWORD.
        bytes.resize(4, 0);
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
        return TReadResult::Ok;
    }
    return TReadResult::NotDword;
}

void TRegFile::WriteDword(TKey& key, std::string_view name, std::int32_t value)
{
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<std::uint32_t>(value));
    if (TValue* found = FindIn(key, name))
        found->Data = data;
    else
        key.Values.push_back({std::string(name), data});
}

} // namespace pellarino
