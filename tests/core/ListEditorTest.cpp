// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListEditor.h"

#include <gtest/gtest.h>

using namespace pellarino;

namespace {

// The list of the file example: two headings with their pictures, a blank line between.
TLines Sample()
{
    // Rows run from 0 to 7: headings at 0 and 5, their underlines at 1 and 6, pictures at 2, 3 and
    // 7, the blank line at 4. The tests below use these numbers directly, so moving a line here
    // shifts what they expect.
    return {";Tiere", ";=====", "D:\\Spiel\\Bilder\\Hund.jpg", "D:\\Spiel\\Bilder\\Katze.jpg", "", ";Blumen", ";======",
            "D:\\Spiel\\Bilder\\Rose.jpg"};
}

// Selects after loading, because the row number refers to the loaded lines. The default of -1
// stands for no selection.
TListEditor Loaded(TLines lines, int selected = -1)
{
    TListEditor editor;
    editor.Load(std::move(lines));
    editor.Select(selected);
    return editor;
}

// Uses EXPECT_TRUE because the ASSERT macros work only in functions returning void. If nothing is
// shown, the failure is recorded and the caller goes on with the view as it is.
TListEditor::TLineView Shown(const TListEditor& editor)
{
    TListEditor::TLineView view;
    EXPECT_TRUE(editor.ShowSelected(view));
    return view;
}

} // namespace

TEST(ListEditor, RowsAreTheDisplayTextsOfTheLines)
{
    // Rows are derived texts, while the stored lines must come back unchanged, with their
    // semicolons and full paths.
    const auto editor = Loaded(Sample());
    EXPECT_EQ(editor.Rows(), (TLines{"Tiere", "=====", "Hund.jpg", "Katze.jpg", "", "Blumen", "======", "Rose.jpg"}));
    EXPECT_EQ(editor.Lines(), Sample());
}

TEST(ListEditor, ShowingALineFillsTheFieldAndThePreview)
{
    using TPreview = TListEditor::TLineView::TPreview;
    // Pictures and blank lines give a read-only field, headings and underlines an editable one.
    // For a picture the field holds the full path, although its row shows just the file name.
    const struct {
        int Row;
        bool ReadOnly;
        const char* Field;
        TPreview Preview;
    } cases[] = {
        {0, false, "Tiere", TPreview::Keep},
        {1, false, "Tiere", TPreview::Keep}, // an underline row shows its heading
        {2, true, "D:\\Spiel\\Bilder\\Hund.jpg", TPreview::Load},
        {4, true, "", TPreview::Hide},
        {6, false, "Blumen", TPreview::Keep},
    };
    for (const auto& c : cases) {
        const auto view = Shown(Loaded(Sample(), c.Row));
        EXPECT_EQ(view.ReadOnly, c.ReadOnly) << c.Row;
        EXPECT_EQ(view.FieldText, c.Field) << c.Row;
        EXPECT_EQ(view.Preview, c.Preview) << c.Row;
    }
    // Without a selection ShowSelected returns false, so the view is not examined.
    TListEditor::TLineView view;
    EXPECT_FALSE(Loaded(Sample()).ShowSelected(view));
}

TEST(ListEditor, InsertionPointSkipsLinesHoldingASemicolon)
{
    // The point is found by walking down from the given row past lines that hold a ';' anywhere,
    // and stopping at the first one without it or at the end. From row 0 of the sample, rows 0 and
    // 1 are passed and row 2 is the result. In the fifth case rows 1 and 2 are passed and the walk
    // ends at 3, the line count.
    const struct {
        TLines Lines;
        int Selected;
        int Point;
    } cases[] = {
        {Sample(), 0, 2},  // heading: below its underline
        {Sample(), 1, 2},  // underline: the same
        {Sample(), 3, 3},  // picture: before it
        {Sample(), 4, 4},  // blank: before it
        {{"a.jpg", ";Ende", ";===="}, 1, 3}, // only headings below: at the end
        {{"C:\\x;y\\a.jpg", "b.jpg"}, 0, 1}, // a path with ';' is passed over too
    };
    // The list is loaded without a selection, so the result can depend only on the row passed in.
    for (const auto& c : cases)
        EXPECT_EQ(Loaded(c.Lines).InsertionPoint(c.Selected), c.Point) << c.Selected;
}

TEST(ListEditor, SeveralPicturesGoInTheirOrderAtTheInsertionPointOfARow)
{
    const TLines added = {"/home/a/Zebra.jpg", "/home/a/Affe.png"};
    // At is both the expected return value and the row selected afterwards, which is that of the
    // first added picture. Rows beyond the list are brought back to its end, so 99 gives 8.
    const struct {
        int Row;
        int At;
    } cases[] = {
        {0, 2},   // on a heading: below its underline
        {3, 3},   // on a picture: before it
        {5, 7},   // on the second heading: below its underline
        {8, 8},   // below the last row: at the end
        {99, 8},  // far below: at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        auto editor = Loaded(Sample());
        EXPECT_EQ(editor.InsertPictures(c.Row, added), c.At);
        EXPECT_EQ(editor.Selected(), c.At);
        // This has to be an ASSERT: with At at 8 the checks below read index 9, which exists only
        // if both pictures went in.
        ASSERT_EQ(editor.Count(), 10);
        EXPECT_EQ(editor.Lines()[static_cast<std::size_t>(c.At)], added[0]);
        EXPECT_EQ(editor.Lines()[static_cast<std::size_t>(c.At) + 1], added[1]);
        EXPECT_EQ(editor.Rows()[static_cast<std::size_t>(c.At) + 1], "Affe.png");
    }
    // With nothing to insert the result is -1, and both the selection and the eight lines stay as
    // they were.
    auto editor = Loaded(Sample(), 3);
    EXPECT_EQ(editor.InsertPictures(0, {}), -1);
    EXPECT_EQ(editor.Selected(), 3);
    EXPECT_EQ(editor.Count(), 8);
}

// InsertPicture takes its place from the selection, where InsertPictures is given a row. With the
// heading in row 0 selected, the picture goes to row 2 and Hund.jpg moves down to row 3.
TEST(ListEditor, AddingAPictureInsertsItAndSelectsIt)
{
    auto editor = Loaded(Sample(), 0);
    EXPECT_EQ(editor.InsertPicture("D:\\Spiel\\Bilder\\Maus.jpg"), 2);
    EXPECT_EQ(editor.Selected(), 2);
    EXPECT_EQ(editor.Lines()[2], "D:\\Spiel\\Bilder\\Maus.jpg");
    EXPECT_EQ(editor.Rows()[2], "Maus.jpg");
    EXPECT_EQ(editor.Lines()[3], "D:\\Spiel\\Bilder\\Hund.jpg");

    // The selected underline is the last line, so the walk past semicolons ends at 3 and the
    // picture is appended.
    auto atEnd = Loaded({"a.jpg", ";Ende", ";===="}, 2);
    EXPECT_EQ(atEnd.InsertPicture("b.jpg"), 3);
    EXPECT_EQ(atEnd.Rows().back(), "b.jpg");

    // Without a selection there is no place to insert, which is reported as -1 and leaves the list
    // alone.
    auto none = Loaded(Sample());
    EXPECT_EQ(none.InsertPicture("x.jpg"), -1);
    EXPECT_EQ(none.Count(), 8);
}

// FindRow hands the display texts to the predicate, not the stored lines. That is why "KATZE.JPG"
// finds row 3, whose line holds a full path, and "blumen" finds row 5, whose line begins with a
// semicolon.
TEST(ListEditor, DuplicateSearchLooksAtEveryRow)
{
    const auto editor = Loaded(Sample());
    // Lowers the wanted name once and returns a predicate that lowers each row before comparing.
    // The predicate captures the name by value, since the parameter is gone by the time FindRow
    // calls it.
    auto equalsIgnoringCase = [](std::string name) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, and char may be signed.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return [name](const std::string& row) {
            std::string lower = row;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower == name;
        };
    };
    EXPECT_EQ(editor.FindRow(equalsIgnoringCase("KATZE.JPG")), 3);
    EXPECT_EQ(editor.FindRow(equalsIgnoringCase("blumen")), 5);
    EXPECT_EQ(editor.FindRow(equalsIgnoringCase("Maus.jpg")), -1);
}

TEST(ListEditor, RemovingSelectsTheRowThatMovesUpOrNothingAfterTheLast)
{
    // The selected index stays at 2 while Katze.jpg moves up into it from row 3.
    auto editor = Loaded(Sample(), 2);
    EXPECT_EQ(editor.RemovalName(), "Hund.jpg");
    editor.RemoveSelected();
    EXPECT_EQ(editor.Selected(), 2);
    EXPECT_EQ(editor.Rows()[2], "Katze.jpg");

    // Row 7 is the last one, so no row moves up and the selection becomes -1.
    auto last = Loaded(Sample(), 7);
    last.RemoveSelected();
    EXPECT_EQ(last.Selected(), -1);
    EXPECT_EQ(last.Count(), 7);

    // The name for a removed heading keeps its semicolon, unlike its display text; for a picture
    // it is the file name alone.
    EXPECT_EQ(Loaded(Sample(), 0).RemovalName(), ";Tiere");
    EXPECT_EQ(Loaded(Sample(), 4).RemovalName(), "");
    auto none = Loaded(Sample());
    none.RemoveSelected();
    EXPECT_EQ(none.Count(), 8);
}

// HeadingEdit gets the whole field text after each typed character, not the character alone. After
// "Hau" the two lines are ";Hau" and ";===".
TEST(ListEditor, TypingAHeadingKeepsItsUnderlineTheSameLength)
{
    auto editor = Loaded(Sample(), 0);
    std::string typed;
    for (char c : std::string("Haustiere")) {
        typed += c;
        editor.HeadingEdit(typed);
        EXPECT_EQ(editor.Lines()[0], ";" + typed);
        // The byte count may serve as the number of marks here because the typed text is plain
        // ASCII.
        EXPECT_EQ(editor.Lines()[1], std::string(";").append(typed.size(), '='));
        EXPECT_EQ(editor.Rows()[1], std::string(typed.size(), '='));
    }
    // Blanks at the ends stay in the field, not in the line.
    editor.HeadingEdit("  Haustiere  ");
    EXPECT_EQ(editor.Lines()[0], ";Haustiere");
    EXPECT_EQ(editor.Selected(), 0);
    // The edits replace the two lines in place; none of them may add a line.
    EXPECT_EQ(editor.Count(), 8);
}

TEST(ListEditor, EditingFromTheUnderlineRowChangesItsHeading)
{
    // Row 6 is the underline, yet the text goes to row 5. "Bäume" has five characters but six
    // bytes in UTF-8, and the underline gets five marks. The old heading was ASCII, so the new one
    // is written in Windows-1252, with ä as the single byte E4.
    auto editor = Loaded(Sample(), 6);
    editor.HeadingEdit("Bäume");
    EXPECT_EQ(editor.Lines()[5], ";B\xE4ume");
    EXPECT_EQ(editor.Lines()[6], ";=====");
    // The row carries the bytes of the line and is not converted to UTF-8.
    EXPECT_EQ(editor.Rows()[5], "B\xE4ume");
}

TEST(ListEditor, AnEditedHeadingKeepsTheEncodingOfItsLine)
{
    struct TCase {
        const char* Name;
        std::string Heading; // the heading line as in the file
        std::string Typed;   // UTF-8
        std::string Line;    // the heading line written
        std::string Underline;
    };
    // A heading that already holds UTF-8 characters stays UTF-8. Others are written in
    // Windows-1252, unless the text has a character it lacks, such as the ğ in "Doğa"; then the
    // line becomes UTF-8. The literals are split before "e" and "a" because these are hex digits
    // and would be read as part of the escape.
    const TCase cases[] = {
        {"UTF-8 heading selected as it is", ";Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", ";Gr\xC3\xBC\xC3\x9F" "e", ";====="},
        {"UTF-8 heading edited", ";Gr\xC3\xBC\xC3\x9F" "e", "B\xC3\xA4ren", ";B\xC3\xA4ren", ";====="},
        {"Windows-1252 heading edited", ";Gr\xFC\xDF" "e", "B\xC3\xA4ren", ";B\xE4ren", ";====="},
        {"Windows-1252 heading selected as it is", ";Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e", ";Gr\xFC\xDF" "e", ";====="},
        {"text Windows-1252 cannot hold", ";Gr\xFC\xDF" "e", "Do\xC4\x9F" "a", ";Do\xC4\x9F" "a", ";===="},
        {"ASCII heading takes the rule for new lines", ";Tiere", "B\xC3\xA4ren", ";B\xE4ren", ";====="},
        {"ASCII heading, text Windows-1252 cannot hold", ";Tiere", "Do\xC4\x9F" "a", ";Do\xC4\x9F" "a", ";===="},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The count includes the leading semicolon, so one is taken off to get the number of
        // marks.
        const std::string underline = std::string(";").append(CharCount(c.Heading) - 1, '=');
        // The picture line holds UTF-8 in every case. It must neither sway the encoding chosen for
        // the heading nor be changed itself.
        auto editor = Loaded({c.Heading, underline, "Bilder\\B\xC3\xA4r.jpg"}, 0);
        editor.HeadingEdit(c.Typed);
        EXPECT_EQ(editor.Lines()[0], c.Line);
        EXPECT_EQ(editor.Lines()[1], c.Underline);
        EXPECT_EQ(editor.Lines()[2], "Bilder\\B\xC3\xA4r.jpg");
    }
}

// HeadingEdit may be called on any row: on the pictures in rows 2 and 7 and the blank row 4 it
// changes nothing at all.
TEST(ListEditor, PictureAndBlankLinesAreNeverEditedAsHeadings)
{
    for (int row : {2, 4, 7}) {
        auto editor = Loaded(Sample(), row);
        editor.HeadingEdit("Neu");
        EXPECT_EQ(editor.Lines(), Sample()) << row;
    }
}

// The lines that do not come in the usual heading-and-underline pairs.
TEST(ListEditor, IrregularHeadingsStayWithinTheirLines)
{
    // An underline leads to a heading only if the line directly above it is one; otherwise the
    // edit is dropped. A heading with no underline below it gets a new line, so the list grows by
    // one.
    const struct {
        const char* Name;
        TLines Lines;
        int Selected;
        TLines After;
    } cases[] = {
        {"heading without underline gets one inserted", {";Tiere", "Hund.jpg"}, 0, {";Zoo", ";===", "Hund.jpg"}},
        {"heading as the last line", {"Hund.jpg", ";Tiere"}, 1, {"Hund.jpg", ";Zoo", ";==="}},
        {"underline without a heading above edits nothing", {"Hund.jpg", ";====="}, 1, {"Hund.jpg", ";====="}},
        {"underline as the first line edits nothing", {";=====", "Hund.jpg"}, 0, {";=====", "Hund.jpg"}},
        {"underline below an underline edits nothing", {";A", ";=", ";===", "x.jpg"}, 2, {";A", ";=", ";===", "x.jpg"}},
        {"emptied underline belongs to its heading", {";", ";", "Hund.jpg"}, 1, {";Zoo", ";===", "Hund.jpg"}},
    };
    for (const auto& c : cases) {
        auto editor = Loaded(c.Lines, c.Selected);
        editor.HeadingEdit("Zoo");
        EXPECT_EQ(editor.Lines(), c.After) << c.Name;
        // Where an underline is inserted, the rows must gain an entry too, or the row numbers
        // would no longer match the lines.
        EXPECT_EQ(editor.Rows().size(), editor.Lines().size()) << c.Name;
    }
}

// Once emptied, both lines are a bare ";" and look alike. The second must still be taken as the
// underline of the first; otherwise typing "Zoo" would insert another one and the count would rise
// to 9.
TEST(ListEditor, EmptyingAHeadingAndTypingAgainRestoresThePair)
{
    auto editor = Loaded(Sample(), 0);
    editor.HeadingEdit("");
    EXPECT_EQ(editor.Lines()[0], ";");
    EXPECT_EQ(editor.Lines()[1], ";");
    editor.HeadingEdit("Zoo");
    EXPECT_EQ(editor.Lines()[0], ";Zoo");
    EXPECT_EQ(editor.Lines()[1], ";===");
    EXPECT_EQ(editor.Count(), 8);
}

// After the first edit row 0 holds ";=", which has the form of an underline. The next edit must
// still treat it as the heading and leave the picture in row 2 alone.
TEST(ListEditor, AHeadingTextBeginningWithEqualsKeepsBeingEdited)
{
    auto editor = Loaded(Sample(), 0);
    editor.HeadingEdit("=");
    editor.HeadingEdit("=Zoo");
    EXPECT_EQ(editor.Lines()[0], ";=Zoo");
    EXPECT_EQ(editor.Lines()[1], ";====");
    EXPECT_EQ(editor.Lines()[2], "D:\\Spiel\\Bilder\\Hund.jpg");
    EXPECT_EQ(editor.Count(), 8);
}

TEST(ListEditor, ANewHeadingIsAppendedWithABlankLineWhereNeeded)
{
    // A blank line is put before the heading only if the last row shows some text. A row of two
    // blanks already counts as blank, and an empty list needs none.
    const struct {
        const char* Name;
        TLines Lines;
        TLines After;
    } cases[] = {
        {"empty list", {}, {";Obst", ";===="}},
        {"last row shows a text", {"a.jpg"}, {"a.jpg", "", ";Obst", ";===="}},
        {"last row is blank", {"a.jpg", "  "}, {"a.jpg", "  ", ";Obst", ";===="}},
    };
    for (const auto& c : cases) {
        // Row 0 is selected, yet the heading must go to the end of the list, not near the
        // selection.
        auto editor = Loaded(c.Lines, 0);
        EXPECT_EQ(editor.AddHeading("  Obst "), TListEditor::THeadingResult::Added) << c.Name;
        EXPECT_EQ(editor.Lines(), c.After) << c.Name;
        // The heading becomes the selected row; its underline is the last line, hence the 2.
        EXPECT_EQ(editor.Selected(), editor.Count() - 2) << c.Name;
    }
    auto editor = Loaded(Sample());
    // Length is judged after trimming: " ab " leaves two characters and is too short, while the
    // three of "Öl!" are enough.
    EXPECT_EQ(editor.AddHeading(" ab "), TListEditor::THeadingResult::TooShort);
    EXPECT_EQ(editor.AddHeading("   "), TListEditor::THeadingResult::Empty);
    EXPECT_EQ(editor.AddHeading("Öl!"), TListEditor::THeadingResult::Added);
    EXPECT_EQ(editor.Lines()[editor.Count() - 2], ";\xD6l!");
    EXPECT_EQ(editor.Lines().back(), ";===");
}
