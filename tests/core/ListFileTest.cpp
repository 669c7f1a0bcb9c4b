// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFile.h"

#include <gtest/gtest.h>

using namespace pellarino;
using namespace std::string_literals;

// Covers the way from the bytes of a list file to its lines, their kinds and display texts, and
// the play list, and back to bytes. SplitLines accepts several line ends, but JoinLines puts CR LF
// after each line, so a file with other ends changes its form when rewritten. Blanks survive
// splitting; they are ignored when a line is classified.
TEST(ListFile, LinesAreSplitByTheReadingRules)
{
    // Only CR followed by LF counts as one end; in the reverse order each ends a line of its own.
    // The s suffix keeps the NUL inside the string, where a plain literal would be cut before the
    // test began.
    const struct {
        const char* Name;
        std::string Bytes;
        TLines Lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"LF CR is one end and an empty line", "a\n\rb", {"a", "", "b"}},
        {"CR CR", "a\r\rb", {"a", "", "b"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"NUL ends the text", "a\r\nb\0c\r\nd\r\n"s, {"a", "b"}},
        {"NUL first", "\0a"s, {}},
        {"empty file", "", {}},
        {"byte-order mark stays in the first line", "\xEF\xBB\xBF;Tiere\r\n", {"\xEF\xBB\xBF;Tiere"}},
        {"blanks are not trimmed", "  Hund.jpg \r\n", {"  Hund.jpg "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.Bytes), c.Lines) << c.Name;
}

TEST(ListFile, WrittenBytesEndEveryLineWithCrLf)
{
    EXPECT_EQ(JoinLines({";Tiere", ";=====", "", "B\xE4r.jpg"}), ";Tiere\r\n;=====\r\n\r\nB\xE4r.jpg\r\n");
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({""}), "\r\n");
}

TEST(ListFile, LineKindsAndDisplayTexts)
{
    // The 300 letters must be cut to 255 in the display text, not counting the semicolon.
    const std::string heading300 = ";" + std::string(300, 'H');
    const struct {
        std::string Line;
        TLineKind Kind;
        std::string Display;
    } cases[] = {
        {"", TLineKind::Blank, ""},
        {" \t ", TLineKind::Blank, ""},
        {";Tiere", TLineKind::Heading, "Tiere"},
        {"   ;Tiere ", TLineKind::Heading, "Tiere"},
        {";", TLineKind::Heading, ""},
        {";=====", TLineKind::Underline, "====="},
        {"D:\\Spiel\\Bilder\\Hund.jpg", TLineKind::Picture, "Hund.jpg"},
        {"Hund.jpg", TLineKind::Picture, "Hund.jpg"},
        {"  C:\\x;y\\Katze.jpg  ", TLineKind::Picture, "Katze.jpg"},
        {"a;b", TLineKind::Picture, "a;b"},
        {heading300, TLineKind::Heading, std::string(255, 'H')},
        {"\xEF\xBB\xBF;Tiere", TLineKind::Picture, "\xEF\xBB\xBF;Tiere"},
        {";M\xE4use", TLineKind::Heading, "M\xE4use"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineKind(c.Line), c.Kind) << c.Line;
        EXPECT_EQ(DisplayText(c.Line), c.Display) << c.Line;
    }
}

TEST(ListFile, DisplayTextCountsCharactersNotBytesInUtf8)
{
    // Each ä takes two bytes, so the 255 characters kept are 510 bytes. A cut after 255 bytes
    // would split a character.
    std::string heading = ";";
    for (int i = 0; i < 300; ++i)
        heading += "ä";
    std::string expected;
    for (int i = 0; i < 255; ++i)
        expected += "ä";
    EXPECT_EQ(DisplayText(heading), expected);
}

TEST(ListFile, PlayListKeepsPictureLinesUntrimmedInFileOrder)
{
    // Trimming serves only to classify: the indented comment is left out, while the pictures keep
    // their blanks.
    const TLines lines = SplitLines(";Tiere\r\n;=====\r\n  Bilder\\Hund.jpg\r\n\r\n \t\r\n  ;Kommentar\r\nKatze.jpg \r\na;b\r\n");
    EXPECT_EQ(PlayListFromLines(lines), (TLines{"  Bilder\\Hund.jpg", "Katze.jpg ", "a;b"}));
    EXPECT_TRUE(PlayListFromLines(SplitLines(";Nur\r\n;===\r\n\r\n")).empty());
}
