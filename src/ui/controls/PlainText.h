// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

class QLabel;
class QMessageBox;

namespace pellarino {

// Text from outside (a path, a picture's name, a heading, a helper's message) is shown as the
// characters it is. Qt guesses markup in labels, boxes and tooltips by default, and a file name
// is free to look like markup ("<b>Oma</b>.jpg", an <img> with a data address that would be
// decoded inside the game): every place that can show such text goes through here.
void ShowAsPlainText(QLabel& label);
void ShowAsPlainText(QMessageBox& box);

// A tooltip that shows text as typed: tooltips have no text format of their own, so the text is
// escaped into a paragraph that keeps its line breaks.
QString PlainToolTip(const QString& text);

} // namespace pellarino
