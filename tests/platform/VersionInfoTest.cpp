// SPDX-License-Identifier: GPL-2.0-or-later
#include "ElfFixture.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

using namespace pellarino;

// Checks how the two 32-bit version words are read from an ELF file, with images built in memory
// and with paths on disk. Well-formed images must give back the words they were built with,
// whatever their word size and byte order. Damaged ones must give false and leave the output
// arguments untouched.
TEST(VersionInfo, TheFixedFileInformationIsReadFromItsSection)
{
    // Each word packs two 16-bit numbers: 0x0002000A is 2 and 10, 0x00030007 is 3 and 7, together
    // 2.10.3.7.
    const struct {
        const char* Name;
        std::string File;
        std::uint32_t Ms, Ls;
    } cases[] = {
        {"64-bit little-endian", fixtures::Elf(0x00010001, 0x00000004), 0x00010001, 0x00000004},
        {"64-bit, 2.10.3.7", fixtures::Elf(0x0002000A, 0x00030007), 0x0002000A, 0x00030007},
        {"32-bit big-endian", fixtures::Elf(0x00020003, 0x00040005, false, true), 0x00020003, 0x00040005},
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
    const std::string good = fixtures::Elf(0x00010001, 0x00000004);
    std::vector<std::string> bad = {"", "MZ\x90\0", std::string(1000, '\xff'), fixtures::Elf(1, 2, true, false, 0x12345678)};
    for (std::size_t cut = 1; cut < good.size(); cut += 7)
        bad.push_back(good.substr(0, cut));
    std::string hugeOffset = good;
    // A 64-bit ELF header keeps the offset of its section table at 0x28. An offset this near to
    // 2^64 wraps round when a table size is added to it.
    fixtures::Put(hugeOffset, 0x28, 0xFFFFFFFFFFFFFF00ull, 8, false);
    bad.push_back(hugeOffset);
    std::string manySections = good;
    // The section count is at 0x3C; 65535 headers reach far past the end of this image.
    fixtures::Put(manySections, 0x3C, 0xFFFF, 2, false);
    bad.push_back(manySections);
    for (const auto& file : bad) {
        // Neither value occurs in a fixture, so a partial write would show.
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
