// SPDX-License-Identifier: GPL-2.0-or-later
#include "MessageBoxes.h"

#include "PlainText.h"
#include "WindowLook.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pellarino {

namespace {

// Shows the program's message boxes. Each TQtMessageBoxes method builds a QMessageBox and hands it
// to Run, which blocks in exec() until the user answers. MessageBoxes() returns the object in
// gBoxes, or the built-in one while that is null.
IMessageBoxes* gBoxes = nullptr;

int Run(QMessageBox& box)
{
    // Messages name files and pictures from outside.
    ShowAsPlainText(box);
    // Centred on the screen rather than on a window, and sized to the text.
    box.adjustSize();
    CentreOnScreen(&box);
    return box.exec();
}

} // namespace

void TQtMessageBoxes::Information(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    Run(box);
}

bool TQtMessageBoxes::Confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), text);
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    Run(box);
    // Escape counts as a click on "&Nein", so it gives false.
    return box.clickedButton() == yes;
}

void TQtMessageBoxes::Error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok);
    Run(box);
}

IMessageBoxes& MessageBoxes()
{
    static TQtMessageBoxes real;
    return gBoxes ? *gBoxes : real;
}

// The pointer is not owned: the object must live until another is set, and null brings the real
// boxes back.
void SetMessageBoxes(IMessageBoxes* boxes)
{
    gBoxes = boxes;
}

} // namespace pellarino
