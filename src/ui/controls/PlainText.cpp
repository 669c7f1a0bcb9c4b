// SPDX-License-Identifier: GPL-2.0-or-later
#include "PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace pellarino {

void ShowAsPlainText(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    // Nor does a plain label open what looks like a link.
    label.setOpenExternalLinks(false);
}

void ShowAsPlainText(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
}

QString PlainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace pellarino
