// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListEditor.h"

#include "Text.h"

#include <algorithm>

namespace pellarino {

namespace {

bool ContainsSemicolon(std::string_view s)
{
    return s.find(';') != std::string_view::npos;
}

// A ';' followed only by '=' (none at all after the heading text was emptied).
bool UnderlineForm(std::string_view line)
{
    const auto t = Trim(line);
    return !t.empty() && t[0] == ';' && t.find_first_not_of('=', 1) == std::string::npos;
}

std::string Underline(std::size_t length)
{
    std::string line(length + 1, '=');
    line[0] = ';';
    return line;
}

} // namespace

void TListEditor::Load(TLines lines)
{
    FLines = std::move(lines);
    FRows.clear();
    FRows.reserve(FLines.size());
    for (const auto& line : FLines)
        FRows.push_back(DisplayText(line));
    FSelected = -1;
    FEditRow = -1;
}

void TListEditor::Select(int row)
{
    FSelected = row >= 0 && row < Count() ? row : -1;
    FEditRow = -1;
}

bool TListEditor::ShowSelected(TLineView& view) const
{
    if (FSelected < 0)
        return false;
    const std::string t = Trim(FLines[FSelected]);
    view = TLineView();
    if (!ContainsSemicolon(t)) {
        view.ReadOnly = true;
        view.FieldText = BytesToUtf8(t);
        view.Preview = t.empty() ? TLineView::TPreview::Hide : TLineView::TPreview::Load;
        view.PicturePath = t;
        return true;
    }
    view.ReadOnly = false;
    std::string r = LeftChars(std::string_view(t).substr(1), 255);
    if (FSelected > 0 && !r.empty() && r[0] == '=') {
        const std::string above = Trim(FLines[FSelected - 1]);
        r = above.empty() ? std::string() : LeftChars(std::string_view(above).substr(1), 255);
    }
    view.FieldText = BytesToUtf8(r);
    return true;
}

// Which heading line the edit writes, or -1. Beyond the usual pair of heading and underline:
// - an underline row without a heading line directly above it edits nothing;
// - a lone ';' below a heading is that heading's underline, emptied with the heading text;
// - a heading without an underline below it gets one inserted (see HeadingEdit);
// - the heading being typed keeps its place for as long as its row stays selected, even when
//   its text begins with '=' and the line now looks like an underline.
// A picture line or blank line is never the target.
int TListEditor::HeadingTarget() const
{
    if (FSelected < 0)
        return -1;
    if (FEditRow == FSelected && FEditHeading >= 0 && FEditHeading < Count() && IsCommentLine(FLines[FEditHeading]))
        return FEditHeading;
    const std::string& line = FLines[FSelected];
    if (!IsCommentLine(line))
        return -1;
    const bool emptiedUnderline = Trim(line) == ";" && FSelected > 0 && IsCommentLine(FLines[FSelected - 1]) &&
                                  !UnderlineTest(FLines[FSelected - 1]);
    if (!UnderlineTest(line) && !emptiedUnderline)
        return FSelected;
    if (FSelected == 0)
        return -1;
    const std::string& above = FLines[FSelected - 1];
    if (!IsCommentLine(above) || UnderlineTest(above))
        return -1;
    return FSelected - 1;
}

void TListEditor::HeadingEdit(std::string_view fieldTextUtf8)
{
    const int h = HeadingTarget();
    if (h < 0)
        return;
    const std::string s = Trim(fieldTextUtf8);
    // The heading keeps its line's encoding, so the file never ends up mixing two.
    const std::string stored = Utf8ToBytesLike(s, FLines[h]);
    SetLine(h, ";" + stored);
    const std::string underline = Underline(CharCount(stored));
    if (h + 1 < Count() && UnderlineForm(FLines[h + 1]))
        SetLine(h + 1, underline);
    else
        InsertLine(h + 1, underline); // lines below move down; none is overwritten
    FEditRow = FSelected;
    FEditHeading = h;
}

int TListEditor::InsertionPoint(int p) const
{
    while (p < Count() && ContainsSemicolon(FLines[p]))
        ++p;
    return p;
}

int TListEditor::FindRow(const std::function<bool(const std::string&)>& matches) const
{
    for (int i = 0; i < Count(); ++i)
        if (matches(BytesToUtf8(FRows[i])))
            return i;
    return -1;
}

int TListEditor::InsertPicture(const std::string& storedLine)
{
    if (FSelected < 0)
        return -1;
    const int at = InsertionPoint(FSelected);
    InsertLine(at, storedLine);
    Select(at);
    return at;
}

int TListEditor::InsertPictures(int row, const TLines& storedLines)
{
    if (storedLines.empty() || row < 0)
        return -1;
    const int at = InsertionPoint(std::min(row, Count()));
    // Inserted together, so a long drop costs one move of the rows below.
    TLines rows;
    rows.reserve(storedLines.size());
    for (const auto& line : storedLines)
        rows.push_back(DisplayText(line));
    FLines.insert(FLines.begin() + at, storedLines.begin(), storedLines.end());
    FRows.insert(FRows.begin() + at, rows.begin(), rows.end());
    Select(at);
    return at;
}

std::string TListEditor::RemovalName() const
{
    return FSelected < 0 ? std::string() : FileNamePart(Trim(FLines[FSelected]));
}

void TListEditor::RemoveSelected()
{
    if (FSelected < 0)
        return;
    const int row = FSelected;
    FLines.erase(FLines.begin() + row);
    FRows.erase(FRows.begin() + row);
    Select(row < Count() ? row : -1);
}

TListEditor::THeadingResult TListEditor::AddHeading(std::string_view textUtf8)
{
    const std::string s = Trim(textUtf8);
    if (s.empty())
        return THeadingResult::Empty;
    if (CharCount(s) < 3)
        return THeadingResult::TooShort;
    if (!FRows.empty() && !Trim(FRows.back()).empty())
        InsertLine(Count(), std::string());
    const std::string stored = Utf8ToStoredBytes(s);
    InsertLine(Count(), ";" + stored);
    InsertLine(Count(), Underline(CharCount(stored)));
    Select(Count() - 2);
    return THeadingResult::Added;
}

void TListEditor::SetLine(int row, std::string line)
{
    FRows[row] = DisplayText(line);
    FLines[row] = std::move(line);
}

void TListEditor::InsertLine(int row, std::string line)
{
    FRows.insert(FRows.begin() + row, DisplayText(line));
    FLines.insert(FLines.begin() + row, std::move(line));
}

} // namespace pellarino
