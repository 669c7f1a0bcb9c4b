// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ListFile.h"

#include <functional>
#include <string>
#include <string_view>

namespace pellarino {

// The picture list editor's model: the file's lines (FLines, bytes as read) and the list box
// rows (their display texts) in lockstep, and the selection (one row or none, -1).
class TListEditor {
public:
    void Load(TLines lines);

    const TLines& Lines() const { return FLines; }
    const TLines& Rows() const { return FRows; }
    int Count() const { return static_cast<int>(FLines.size()); }
    int Selected() const { return FSelected; }
    void Select(int row);

    // What showing the selected line puts into the edit field and the preview.
    struct TLineView {
        bool ReadOnly = true;
        std::string FieldText; // UTF-8
        enum class TPreview { Keep, Hide, Load } Preview = TPreview::Keep;
        std::string PicturePath; // as stored, for TPreview::Load
    };
    // Nothing to show when no row is selected.
    bool ShowSelected(TLineView& view) const;

    // The heading edit: the heading of the selected heading or underline row becomes the
    // trimmed field text, its underline follows its length.
    void HeadingEdit(std::string_view fieldTextUtf8);

    // Where a new picture goes when row p is selected: past every line holding a ';'.
    int InsertionPoint(int p) const;
    // The first row whose display text (UTF-8) the predicate accepts, or -1.
    int FindRow(const std::function<bool(const std::string&)>& matches) const;
    // Inserts a picture line at the insertion point of the selection and selects it.
    int InsertPicture(const std::string& storedLine);
    // Inserts picture lines in their order at the insertion point of row (Count(): at the end)
    // and selects the first; its row, or -1 when there were none.
    int InsertPictures(int row, const TLines& storedLines);

    // The file name part shown in the removal question.
    std::string RemovalName() const;
    void RemoveSelected();

    enum class THeadingResult { Added, TooShort, Empty };
    // Appends a heading and its underline (with a blank line before it unless the last row is
    // blank) and selects the heading.
    THeadingResult AddHeading(std::string_view textUtf8);

private:
    int HeadingTarget() const;
    void SetLine(int row, std::string line);
    void InsertLine(int row, std::string line);

    TLines FLines;
    TLines FRows;
    int FSelected = -1;
    // The heading that the last edit of the selected row wrote: further typing in the same
    // selection goes on editing it, even when its text now begins with '='.
    int FEditRow = -1;
    int FEditHeading = -1;
};

} // namespace pellarino
