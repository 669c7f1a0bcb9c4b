// SPDX-License-Identifier: GPL-2.0-or-later
#include "ElfFixture.h"

#include <cstring>

using namespace pellarino;

namespace fixtures {

// Builds a small ELF file in memory, for 32 or 64 bits and either byte order. Elf appends the
// header, the version data, the section names and three section headers in turn, keeping the
// offset of each. Put then writes the numbers into space already filled with zeros, so a field
// left out reads as zero.
void Put(std::string& out, std::size_t at, std::uint64_t value, int bytes, bool big)
{
    if (out.size() < at + bytes)
        out.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[at + (big ? bytes - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An ELF file with a null section, the version section and the section name table.
std::string Elf(std::uint32_t ms, std::uint32_t ls, bool is64, bool big, std::uint32_t signature)
{
    std::string elf;
    const std::size_t ehsize = is64 ? 64 : 52;
    const std::size_t shentsize = is64 ? 64 : 40;
    elf.resize(ehsize, '\0');
    elf.replace(0, 4, "\x7f" "ELF");
    elf[4] = is64 ? 2 : 1;
    elf[5] = big ? 2 : 1;
    elf[6] = 1;

    const std::size_t dataAt = elf.size();
    std::string info(sizeof(TFixedFileInfo), '\0');
    Put(info, 0, signature, 4, big);
    Put(info, 8, ms, 4, big);
    Put(info, 12, ls, 4, big);
    elf += info;
    const std::string names = std::string("\0", 1) + kVersionSection + '\0' + ".shstrtab" + '\0';
    const std::size_t namesAt = elf.size();
    elf += names;
    const std::size_t shoff = elf.size();
    // Three headers, of which the first stays all zero as the null section.
    elf.resize(shoff + 3 * shentsize, '\0');

    auto section = [&](int index, std::uint32_t name, std::size_t offset, std::size_t size) {
        const std::size_t h = shoff + index * shentsize;
        Put(elf, h, name, 4, big);
        Put(elf, h + (is64 ? 0x18 : 0x10), offset, is64 ? 8 : 4, big);
        Put(elf, h + (is64 ? 0x20 : 0x14), size, is64 ? 8 : 4, big);
    };
    section(1, 1, dataAt, info.size());
    // The name's offset skips the leading null, the version section's name and its terminator: a
    // name of 8 characters gives 10.
    section(2, static_cast<std::uint32_t>(2 + std::strlen(kVersionSection)), namesAt, names.size());
    Put(elf, is64 ? 0x28 : 0x20, shoff, is64 ? 8 : 4, big);
    Put(elf, is64 ? 0x3A : 0x2E, shentsize, 2, big);
    Put(elf, is64 ? 0x3C : 0x30, 3, 2, big);
    // Index of the section that holds the names, as numbered above.
    Put(elf, is64 ? 0x3E : 0x32, 2, 2, big);
    return elf;
}

} // namespace fixtures
