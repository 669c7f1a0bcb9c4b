// SPDX-License-Identifier: GPL-2.0-or-later
#include "RegFile.h"

#include <gtest/gtest.h>

using namespace pellarino;
using namespace std::string_literals;

namespace {

// Checks reading and rewriting of registry export files held in memory. Parse builds the keys,
// FindKey picks one, ReadDword and WriteDword work on its values, and Serialize turns the whole
// back into text. Rewriting must keep what it does not understand and reach a stable form after
// one pass.
const std::string kKey = kSettingsKeyPath;

// Parses the text anew on each call. A missing key and a missing value both give Missing, so a
// test cannot tell them apart here.
TReadResult Read(const std::string& text, const std::string& name, std::int32_t& value)
{
    auto file = TRegFile::Parse(text);
    const auto* key = file.FindKey(kKey);
    return key ? TRegFile::ReadDword(*key, name, value) : TReadResult::Missing;
}

} // namespace

TEST(RegFile, ValuesAreDwordsOnlyInTheirTwoForms)
{
    // The dword form takes at most eight hex digits. The hex(4) form lists bytes from the lowest
    // up, and absent high bytes count as zero: 07,01,02 gives 0x020107. A fifth byte is TooLong,
    // and other types are refused even if their bytes would fit.
    const struct {
        const char* Data;
        TReadResult Result;
        std::int32_t Value;
    } cases[] = {
        {"dword:0000000a", TReadResult::Ok, 10},
        {"DWORD:FFFFFFFF", TReadResult::Ok, -1},
        {"dword:7fffffff", TReadResult::Ok, 2147483647},
        {"hex(4):05,00,00,00", TReadResult::Ok, 5},
        {"hex(4):fb,ff,ff,ff", TReadResult::Ok, -5},
        {"hex(4):05,00,00,00,00", TReadResult::TooLong, 0},
        {"hex(4):07,00", TReadResult::Ok, 7},
        {"hex(4):07,01,02", TReadResult::Ok, 0x020107},
        {"hex(4):2a", TReadResult::Ok, 42},
        {"\"5\"", TReadResult::NotDword, 0},
        {"hex(b):05,00,00,00,00,00,00,00", TReadResult::NotDword, 0},
        {"hex(2):35,00,00,00", TReadResult::NotDword, 0},
        {"hex:05,00,00,00", TReadResult::NotDword, 0},
        {"dword:", TReadResult::NotDword, 0},
        {"dword:123456789", TReadResult::NotDword, 0},
        {"dword:12x4", TReadResult::NotDword, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 0;
        const std::string text = "REGEDIT4\r\n\r\n[" + kKey + "]\r\n\"Breite\"=" + c.Data + "\r\n";
        EXPECT_EQ(Read(text, "Breite", value), c.Result) << c.Data;
        // The value is compared only after a successful read; the zeros in the other cases are not
        // checked.
        if (c.Result == TReadResult::Ok) {
            EXPECT_EQ(value, c.Value) << c.Data;
        }
    }
}

TEST(RegFile, ReadsLfFilesCommentsContinuationsAndNamesInAnyCase)
{
    // The key and "hoehe" are written in lower case but looked up in mixed case. The backslash
    // after "01," joins the indented next line to the data, giving four bytes and the value 1.
    const std::string text = "REGEDIT4\n; a comment\n\n[hkey_current_user\\software\\arvelstad\\pellarino]\n"
                             "\"hoehe\"=dword:00000007\n\"Lang\"=hex(4):01,\\\n  00,00,00\n";
    std::int32_t value = 0;
    EXPECT_EQ(Read(text, "Hoehe", value), TReadResult::Ok);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(Read(text, "Lang", value), TReadResult::Ok);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Read(text, "Breite", value), TReadResult::Missing);
}

TEST(RegFile, RewritingKeepsOtherKeysAndValues)
{
    const std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Andere]\r\n\"x\"=\"y\"\r\n\r\n[" + kKey +
                             "]\r\n\"Notiz\"=hex(b):01,02\r\n\"Breite\"=dword:00000005\r\n";
    auto file = TRegFile::Parse(text);
    auto* key = file.FindKey(kKey);
    ASSERT_NE(key, nullptr);
    // An existing value is replaced where it stands, while a new one goes to the end of its key.
    // The -1 is written as its bit pattern, ffffffff.
    TRegFile::WriteDword(*key, "Breite", 12);
    TRegFile::WriteDword(*key, "Hoehe", -1);
    const std::string written = file.Serialize();
    EXPECT_EQ(written, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Andere]\r\n\"x\"=\"y\"\r\n\r\n[" + kKey +
                           "]\r\n\"Notiz\"=hex(b):01,02\r\n\"Breite\"=dword:0000000c\r\n\"Hoehe\"=dword:ffffffff\r\n\r\n");
    // What is written reads back the same.
    EXPECT_EQ(TRegFile::Parse(written).Serialize(), written);
}

TEST(RegFile, NamesWithQuotesAndBackslashesSurviveARewrite)
{
    // In the file the quote and backslash in the name are escaped; Values holds the plain form,
    // a"b\c. The default value "@" counts as a value too, hence the size of 2.
    auto file = TRegFile::Parse("REGEDIT4\n[" + kKey + "]\n\"a\\\"b\\\\c\"=dword:00000001\n@=\"default\"\n");
    const auto* key = file.FindKey(kKey);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->Values.size(), 2u);
    EXPECT_EQ(key->Values[0].Name, "a\"b\\c");
    EXPECT_EQ(TRegFile::Parse(file.Serialize()).Serialize(), file.Serialize());
}

TEST(RegFile, GarbageAndTruncatedFilesNeverFailAndRewriteStably)
{
    const std::string inputs[] = {
        "",
        "REGEDIT4",
        "\x00\x01\x02\xff\xfe",
        "[",
        "[]\n\"x\"=",
        "REGEDIT4\n[" + kKey + "]\n\"Breite\"=dwo",
        "REGEDIT4\n[" + kKey + "]\n\"Breite",
        "REGEDIT4\n[" + kKey + "]\n\"Breite\"=hex(4):0",
        "REGEDIT4\n[" + kKey + "]\n\"Breite\"=hex(4):01,\\",
        "\"Breite\"=dword:00000005\n", // a value outside any key
        std::string(10000, '['),
        "REGEDIT4\n[" + kKey + "]\n@=x\\\\\n\n[B]\n", // data ending in backslashes
        "REGEDIT4\n[(]\n@=ab\0\\\0\\\0\n\n"s, // and in control characters
    };
    for (const auto& input : inputs) {
        auto file = TRegFile::Parse(input);
        std::int32_t value = 0;
        // Some inputs have no such key. Where it is found, a damaged or absent "Breite" must not
        // be read as Ok.
        if (const auto* key = file.FindKey(kKey)) {
            EXPECT_NE(TRegFile::ReadDword(*key, "Breite", value), TReadResult::Ok);
        }
        // The first output may differ from the damaged input, so it is compared only with its own
        // second pass.
        const std::string written = file.Serialize();
        EXPECT_EQ(TRegFile::Parse(written).Serialize(), written);
    }
}
