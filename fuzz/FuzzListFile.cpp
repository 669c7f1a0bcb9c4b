// SPDX-License-Identifier: GPL-2.0-or-later
// The list file as the program reads it: lines, kinds, display texts, the play list, and the
// editor's operations on whatever came in. Nothing may crash, and a written list reads back.
#include "ListEditor.h"
#include "ListFile.h"
#include "Text.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pellarino::TLines lines = pellarino::SplitLines(bytes);
    for (const auto& line : lines) {
        (void)pellarino::LineKind(line);
        (void)pellarino::BytesToUtf8(pellarino::DisplayText(line));
        (void)pellarino::ToLocalPath(line, pellarino::TDriveLetters::Dropped);
        (void)pellarino::ToLocalPath(line, pellarino::TDriveLetters::Kept);
    }
    (void)pellarino::PlayListFromLines(lines);
    if (pellarino::SplitLines(pellarino::JoinLines(lines)) != lines)
        std::abort();

    pellarino::TListEditor editor;
    editor.Load(lines);
    for (int row = 0; row < editor.Count() && row < 64; ++row) {
        editor.Select(row);
        pellarino::TListEditor::TLineView view;
        editor.ShowSelected(view);
        editor.HeadingEdit(view.FieldText + "x");
        editor.HeadingEdit("=" + view.FieldText);
        if (editor.Rows().size() != editor.Lines().size())
            std::abort();
    }
    editor.Select(0);
    editor.InsertPicture("C:\\Bilder\\Neu.jpg");
    editor.RemoveSelected();
    editor.AddHeading(bytes.substr(0, 40));
    return 0;
}
