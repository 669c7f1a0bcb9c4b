// SPDX-License-Identifier: GPL-2.0-or-later
#include "Text.h"

#include <gtest/gtest.h>

using namespace pellarino;

// Checks the text helpers for names, messages, numbers and paths, mostly with tables that pair an
// input with its expected result. The tests share no state and can run in any order. Escapes such
// as \xE4 stand for single Windows-1252 bytes, while letters typed directly are meant as UTF-8,
// and several tests turn on that difference.
TEST(Text, TrimRemovesControlCharactersAndBlanksAtBothEnds)
{
    EXPECT_EQ(Trim(std::string("\t \x01 Hund.jpg \r\x1f ")), "Hund.jpg");
    EXPECT_EQ(Trim("  "), "");
    EXPECT_EQ(Trim("a b"), "a b");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0"); // 160 is above 32
}

TEST(Text, FileNamePartFollowsTheLastSeparator)
{
    // A colon separates too, so a drive without a slash is cut off. A path ending in a separator
    // has an empty name, and one without any is all name.
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\Spiel\\Bilder\\Hund.jpg", "Hund.jpg"},
        {"C:Hund.jpg", "Hund.jpg"},
        {"/home/kind/Bilder/Katze.jpg", "Katze.jpg"},
        {"Hund.jpg", "Hund.jpg"},
        {"Bilder\\", ""},
        {";Tiere", ";Tiere"},
    };
    for (const auto& [path, part] : cases)
        EXPECT_EQ(FileNamePart(path), part) << path;
}

TEST(Text, FullStopIsAddedWhenTheLastCharacterSortsAfterIt)
{
    // The full stop has code 46: "3" (51) and letters lie above it and get one, ")" (41) and the
    // stop itself do not. An empty message stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Datei X kann nicht geöffnet werden", "Datei X kann nicht geöffnet werden."},
        {"Der Index der Liste überschreitet das Maximum (3)", "Der Index der Liste überschreitet das Maximum (3)"},
        {"JPEG-Fehler #53", "JPEG-Fehler #53."},
        {"Fertig.", "Fertig."},
        {"Unbekannte Bilddateierweiterung (.)", "Unbekannte Bilddateierweiterung (.)"},
        {"", ""},
        {"Bär", "Bär."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(WithFullStop(message), shown) << message;
}

TEST(Text, IntegerConversionFollowsThePlatformRules)
{
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF becomes -1, while decimal 2147483648 is
    // refused below. The smallest value is written as a subtraction because 2147483648 does not
    // fit an int literal.
    const std::pair<const char*, std::int32_t> good[] = {
        {"5", 5}, {" 5", 5}, {"+5", 5}, {"-3", -3}, {"$A", 10}, {"0x0A", 10}, {"x1F", 31}, {"X1f", 31},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"$FFFFFFFF", -1}, {"007", 7},
    };
    for (const auto& [text, value] : good) {
        const auto result = StrToInt(text);
        // Ends the test here, since the next line must not read an empty result.
        ASSERT_TRUE(result.has_value()) << text;
        EXPECT_EQ(*result, value) << text;
    }
    // Blanks may lead but not follow, and a tab is no blank here. $100000000 needs a 33rd bit.
    const char* bad[] = {"", " ", "5 ", "a", "5a", "0x", "$", "99999999999", "2147483648", "$100000000", "--5", "+", "5.0", "\t5"};
    for (const char* text : bad)
        EXPECT_FALSE(StrToInt(text).has_value()) << '"' << text << '"';
}

TEST(Text, BytesAreShownAsUtf8WhenValidElseAsWindows1252)
{
    EXPECT_EQ(BytesToUtf8("B\xE4r.jpg"), "Bär.jpg");
    EXPECT_EQ(BytesToUtf8("Bär.jpg"), "Bär.jpg");
    EXPECT_EQ(BytesToUtf8("\x80 \x9F"), "€ Ÿ");
    EXPECT_EQ(BytesToUtf8("\xC3"), "Ã"); // a truncated sequence is not UTF-8
    // Each byte is then shown by itself: ED as í, A0 as a no-break space, 80 as €.
    EXPECT_EQ(BytesToUtf8("\xED\xA0\x80"), "í\xC2\xA0€"); // surrogates are not UTF-8
}

TEST(Text, NewPathsAreStoredAsWindows1252WhenEveryCharacterFits)
{
    EXPECT_EQ(Utf8ToStoredBytes("/home/kind/Bär €.jpg"), "/home/kind/B\xE4r \x80.jpg");
    // A character beyond the code page keeps the whole path in UTF-8, so nothing is lost.
    EXPECT_EQ(Utf8ToStoredBytes("/home/kind/Bär 猫.jpg"), "/home/kind/Bär 猫.jpg");
    // The stored ö is the single byte F6, which is not valid UTF-8, so reading it back takes the
    // Windows-1252 way.
    EXPECT_EQ(BytesToUtf8(Utf8ToStoredBytes("Schildkröte.jpg")), "Schildkröte.jpg");
}

TEST(Text, StoredPathsAreOpenedWithForwardSlashesAndTheirDriveLetterWhereTheHostHasDrives)
{
    struct TCase {
        const char* Stored;
        const char* WithoutDrives; // Linux
        const char* WithDrives;    // Windows
    };
    // Without drives "c:Hund.jpg" becomes a plain relative name. Leading blanks stay, and stored
    // Windows-1252 bytes come out as UTF-8.
    const TCase cases[] = {
        {"Bilder\\Blattteil.jpg", "Bilder/Blattteil.jpg", "Bilder/Blattteil.jpg"},
        {"D:\\Spiel\\Bilder\\Hund.jpg", "/Spiel/Bilder/Hund.jpg", "D:/Spiel/Bilder/Hund.jpg"},
        {"c:Hund.jpg", "Hund.jpg", "c:Hund.jpg"},
        {"\\\\Server\\Fotos\\Hund.jpg", "//Server/Fotos/Hund.jpg", "//Server/Fotos/Hund.jpg"},
        {"/home/kind/B\xE4r.jpg", "/home/kind/Bär.jpg", "/home/kind/Bär.jpg"},
        {"  Bilder\\Hund.jpg", "  Bilder/Hund.jpg", "  Bilder/Hund.jpg"},
    };
    for (const TCase& c : cases) {
        // Both modes are passed explicitly, so both columns are checked on whatever system runs
        // the test.
        EXPECT_EQ(ToLocalPath(c.Stored, TDriveLetters::Dropped), c.WithoutDrives) << c.Stored;
        EXPECT_EQ(ToLocalPath(c.Stored, TDriveLetters::Kept), c.WithDrives) << c.Stored;
    }
}
