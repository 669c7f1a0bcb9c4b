// SPDX-License-Identifier: GPL-2.0-or-later
// What the game knows of a metafile before it hands it to the converter.
#include "MetafileFormat.h"

#include <cstdint>

namespace pellarino {

namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

bool IsMetafileHeader(const std::string& start, bool enhanced)
{
    if (enhanced)
        return start.size() >= 44 && Read32(start, 0) == 1 && Read32(start, 40) == 0x464D4520u; // " EMF"
    std::size_t at = 0;
    if (start.size() >= 4 && Read32(start, 0) == 0x9AC6CDD7u)
        at = 22;
    // The header's type (in memory or on disk) and its size in 16-bit words.
    return start.size() >= at + 18 && (Read16(start, at) == 1 || Read16(start, at) == 2) && Read16(start, at + 2) == 9;
}

std::size_t MetafileRecordCount(const std::string& bytes, bool enhanced, std::size_t limit)
{
    std::size_t count = 0;
    if (enhanced) {
        // Each record: its type and its size in bytes, the header record first.
        for (std::size_t at = 0; at + 8 <= bytes.size() && count <= limit; ++count) {
            const std::uint32_t size = Read32(bytes, at + 4);
            if (Read32(bytes, at) == 14 || size < 8 || size > bytes.size() - at)
                break; // the end of the file, or a damaged record the converter will refuse
            at += size;
        }
        return count;
    }
    // A placeable header first, then the metafile header; each record: its size in 16-bit words
    // and its function.
    std::size_t at = bytes.size() >= 4 && Read32(bytes, 0) == 0x9AC6CDD7u ? 22 : 0;
    if (at + 18 > bytes.size())
        return 0;
    at += static_cast<std::size_t>(Read16(bytes, at + 2)) * 2;
    for (; at + 6 <= bytes.size() && count <= limit; ++count) {
        const std::uint64_t size = static_cast<std::uint64_t>(Read32(bytes, at)) * 2;
        if (Read16(bytes, at + 4) == 0 || size < 6 || size > bytes.size() - at)
            break;
        at += static_cast<std::size_t>(size);
    }
    return count;
}

} // namespace pellarino
