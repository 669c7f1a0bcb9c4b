// SPDX-License-Identifier: GPL-2.0-or-later
#include "VersionInfo.h"

#include <optional>

namespace pellarino {

namespace {

// Bounds-checked reads of an ELF image in either byte order.
class TElfReader {
public:
    TElfReader(std::string_view data, bool bigEndian) : FData(data), FBig(bigEndian) {}

    std::optional<std::uint64_t> Read(std::uint64_t offset, int bytes) const
    {
        // The second test subtracts only once the first has shown that offset lies within the
        // data, so a huge offset from a malformed file cannot wrap round and pass.
        if (offset > FData.size() || static_cast<std::uint64_t>(bytes) > FData.size() - offset)
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // Takes the most significant byte first in either order: the little-endian bytes 34 12
            // are read from the back, 0x12 and then 0x34, and give 0x1234.
            const auto b = static_cast<unsigned char>(FData[offset + (FBig ? i : bytes - 1 - i)]);
            value = (value << 8) | b;
        }
        return value;
    }

private:
    std::string_view FData;
    bool FBig;
};

} // namespace

// Goes from the ELF header to the section table, from there to the section names, and then to the
// first section called kVersionSection. The two results are written only on success.
bool ParseFixedFileInfo(std::string_view elf, std::uint32_t& versionMS, std::uint32_t& versionLS)
{
    if (elf.size() < 16 || elf.substr(0, 4) != "\x7f" "ELF")
        return false;
    const bool is64 = elf[4] == 2;
    if (elf[4] != 1 && elf[4] != 2)
        return false;
    if (elf[5] != 1 && elf[5] != 2)
        return false;
    const TElfReader r(elf, elf[5] == 2);

    const auto shoff = r.Read(is64 ? 0x28 : 0x20, is64 ? 8 : 4);
    const auto shentsize = r.Read(is64 ? 0x3A : 0x2E, 2);
    const auto shnum = r.Read(is64 ? 0x3C : 0x30, 2);
    const auto shstrndx = r.Read(is64 ? 0x3E : 0x32, 2);
    // An index below shnum also rules out an empty table. The least entry size is that of a
    // section header of the class, so the fields read below stay inside their own entry.
    if (!shoff || !shentsize || !shnum || !shstrndx || *shstrndx >= *shnum || *shentsize < (is64 ? 64u : 40u))
        return false;
    // The whole section header table lies inside the file, or the file is truncated.
    if (*shoff > elf.size() || *shnum * *shentsize > elf.size() - *shoff)
        return false;

    // Reads one field of a section header, whose place differs between the classes. Wide fields
    // (offsets and sizes) take 8 bytes in a 64-bit file, all others 4.
    auto field = [&](std::uint64_t index, int offset64, int offset32, bool wide) {
        const std::uint64_t header = *shoff + index * *shentsize;
        return r.Read(header + (is64 ? offset64 : offset32), is64 && wide ? 8 : 4);
    };
    const auto strOffset = field(*shstrndx, 0x18, 0x10, true);
    const auto strSize = field(*shstrndx, 0x20, 0x14, true);
    if (!strOffset || !strSize || *strOffset > elf.size() || *strSize > elf.size() - *strOffset)
        return false;
    const std::string_view names = elf.substr(*strOffset, *strSize);

    for (std::uint64_t i = 0; i < *shnum; ++i) {
        const auto nameIndex = field(i, 0x00, 0x00, false);
        if (!nameIndex || *nameIndex >= names.size())
            continue;
        const auto end = names.find('\0', *nameIndex);
        if (end == std::string_view::npos || names.substr(*nameIndex, end - *nameIndex) != kVersionSection)
            continue;
        const auto offset = field(i, 0x18, 0x10, true);
        const auto size = field(i, 0x20, 0x14, true);
        // The first section of that name decides: if it is too small or its signature is wrong,
        // the search ends there.
        if (!offset || !size || *size < sizeof(TFixedFileInfo))
            return false;
        const auto signature = r.Read(*offset, 4);
        // 8 and 12 are the places of FileVersionMS and FileVersionLS in TFixedFileInfo. Reading
        // field by field, not copying the struct, keeps the image's byte order right on any host.
        const auto ms = r.Read(*offset + 8, 4);
        const auto ls = r.Read(*offset + 12, 4);
        if (!signature || !ms || !ls || *signature != kFixedFileInfoSignature)
            return false;
        versionMS = static_cast<std::uint32_t>(*ms);
        versionLS = static_cast<std::uint32_t>(*ls);
        return true;
    }
    return false;
}

bool ReadVersionNumbers(const std::string& fileName, int& major, int& minor, int& release, int& build)
{
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    if (!ReadFixedFileInfo(fileName, ms, ls))
        return false;
    // For example, ms 0x00020005 and ls 0x0001002A give 2, 5, 1 and 42.
    major = static_cast<int>(ms >> 16);
    minor = static_cast<int>(ms & 0xFFFF);
    release = static_cast<int>(ls >> 16);
    build = static_cast<int>(ls & 0xFFFF);
    return true;
}

} // namespace pellarino
