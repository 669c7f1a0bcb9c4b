// SPDX-License-Identifier: GPL-2.0-or-later
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pellarino;

namespace {

void Put(std::string& out, std::size_t at, std::uint64_t value, int bytes, bool big)
{
    if (out.size() < at + bytes)
        out.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[at + (big ? bytes - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An ELF file with a null section, the version section and the section name table.
std::string Elf(std::uint32_t ms, std::uint32_t ls, bool is64 = true, bool big = false, std::uint32_t signature = kFixedFileInfoSignature)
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
    elf.resize(shoff + 3 * shentsize, '\0');

    auto section = [&](int index, std::uint32_t name, std::size_t offset, std::size_t size) {
        const std::size_t h = shoff + index * shentsize;
        Put(elf, h, name, 4, big);
        Put(elf, h + (is64 ? 0x18 : 0x10), offset, is64 ? 8 : 4, big);
        Put(elf, h + (is64 ? 0x20 : 0x14), size, is64 ? 8 : 4, big);
    };
    section(1, 1, dataAt, info.size());
    section(2, static_cast<std::uint32_t>(2 + std::strlen(kVersionSection)), namesAt, names.size());
    Put(elf, is64 ? 0x28 : 0x20, shoff, is64 ? 8 : 4, big);
    Put(elf, is64 ? 0x3A : 0x2E, shentsize, 2, big);
    Put(elf, is64 ? 0x3C : 0x30, 3, 2, big);
    Put(elf, is64 ? 0x3E : 0x32, 2, 2, big);
    return elf;
}

} // namespace

TEST(VersionInfo, TheFixedFileInformationIsReadFromItsSection)
{
    const struct {
        const char* Name;
        std::string File;
        std::uint32_t Ms, Ls;
    } cases[] = {
        {"64-bit little-endian", Elf(0x00010001, 0x00000004), 0x00010001, 0x00000004},
        {"64-bit, 2.10.3.7", Elf(0x0002000A, 0x00030007), 0x0002000A, 0x00030007},
        {"32-bit big-endian", Elf(0x00020003, 0x00040005, false, true), 0x00020003, 0x00040005},
    };
    for (const auto& c : cases) {
        std::uint32_t ms = 0;
        std::uint32_t ls = 0;
        ASSERT_TRUE(ParseFixedFileInfo(c.File, ms, ls)) << c.Name;
        EXPECT_EQ(ms, c.Ms) << c.Name;
        EXPECT_EQ(ls, c.Ls) << c.Name;
    }
}

TEST(VersionInfo, MalformedTruncatedAndForeignFilesGiveFalseAndLeaveTheResultsAlone)
{
    const std::string good = Elf(0x00010001, 0x00000004);
    std::vector<std::string> bad = {"", "MZ\x90\0", std::string(1000, '\xff'), Elf(1, 2, true, false, 0x12345678)};
    for (std::size_t cut = 1; cut < good.size(); cut += 7)
        bad.push_back(good.substr(0, cut));
    std::string hugeOffset = good;
    Put(hugeOffset, 0x28, 0xFFFFFFFFFFFFFF00ull, 8, false);
    bad.push_back(hugeOffset);
    std::string manySections = good;
    Put(manySections, 0x3C, 0xFFFF, 2, false);
    bad.push_back(manySections);
    for (const auto& file : bad) {
        std::uint32_t ms = 77;
        std::uint32_t ls = 88;
        EXPECT_FALSE(ParseFixedFileInfo(file, ms, ls)) << file.size();
        EXPECT_EQ(ms, 77u);
        EXPECT_EQ(ls, 88u);
    }
}

TEST(VersionInfo, FilesThatAreMissingOrWithoutTheSectionGiveFalse)
{
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    EXPECT_FALSE(ReadFixedFileInfo("/nicht/da", ms, ls));
    EXPECT_FALSE(ReadFixedFileInfo("/bin/sh", ms, ls));
    EXPECT_FALSE(ReadFixedFileInfo("/dev/null", ms, ls));
}
