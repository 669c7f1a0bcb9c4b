// SPDX-License-Identifier: GPL-2.0-or-later
#include "Groesse.h"

#include "Board.h"
#include "WindowLook.h"
#include "Errors.h"
#include "Settings.h"
#include "Text.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pellarino {

// Set by the constructor to the newest dialog and null again once that one is destroyed.
TfrmGroesse* frmGroesse = nullptr;

namespace {

// Reports text that is not a number by throwing EError, which btnOKClick catches; other callers of
// the getters must expect it.
std::int32_t Convert(const QLineEdit* field)
{
    const QString text = field->text();
    const auto value = StrToInt(text.toStdString());
    if (!value)
        throw EError("EConvertError", "'" + text.toStdString() + "' ist kein gültiger Integerwert");
    return *value;
}

} // namespace

// CustomizeWindowHint switches off the default title bar buttons, so only the title and the close
// button are requested.
TfrmGroesse::TfrmGroesse(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    frmGroesse = this;
    setObjectName(QStringLiteral("frmGroesse"));
    setWindowTitle(QStringLiteral("Abmessungen"));
    ApplyWindowFont(this);
    // The fixed size matches the absolute layout below: 66 pixels for the fields and 41 for the
    // buttons make 107.
    setFixedSize(304, 107);
    move(512, 301);

    Panel2 = MakePanel(this, "Panel2");
    Panel2->setGeometry(0, 0, 304, 66);
    Panel1 = MakePanel(this, "Panel1");
    Panel1->setGeometry(0, 66, 304, 41);

    btnOK = new QPushButton(QStringLiteral("OK"), Panel1);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(8, 8, 75, 25);
    // Enter pressed in one of the fields triggers this button.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(217, 8, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGroesse::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGroesse::btnCancelClick);

    lblBreite = new QLabel(QStringLiteral("Breite"), Panel2);
    lblBreite->setObjectName(QStringLiteral("lblBreite"));
    lblBreite->move(16, 16);
    lblHoehe = new QLabel(QStringLiteral("Höhe"), Panel2);
    lblHoehe->setObjectName(QStringLiteral("lblHoehe"));
    lblHoehe->move(16, 40);
    edtBreite = new QLineEdit(QStringLiteral(" "), Panel2);
    edtBreite->setObjectName(QStringLiteral("edtBreite"));
    edtBreite->setGeometry(56, 8, 28, 21);
    edtHoehe = new QLineEdit(Panel2);
    edtHoehe->setObjectName(QStringLiteral("edtHoehe"));
    edtHoehe->setGeometry(56, 32, 28, 21);
    // The limit also applies to text set by the program, not only to typing.
    for (QLineEdit* field : {edtBreite, edtHoehe})
        field->setMaxLength(2);
    lblBreite->setBuddy(edtBreite);
    lblHoehe->setBuddy(edtHoehe);

    // The focus starts on "Abbrechen", so Enter straight away cancels.
    setTabOrder(btnCancel, btnOK);
    setTabOrder(btnOK, edtBreite);
    setTabOrder(edtBreite, edtHoehe);
    btnCancel->setFocus();
}

TfrmGroesse::~TfrmGroesse()
{
    // A dialog built later may have taken over the pointer, which must then stay.
    if (frmGroesse == this)
        frmGroesse = nullptr;
}

// Reads the live text, also after the dialog has closed. It cannot throw right after an accepted
// run, since btnOKClick has converted the same text.
std::int32_t TfrmGroesse::GetBreite() const
{
    return Convert(edtBreite);
}

std::int32_t TfrmGroesse::GetHoehe() const
{
    return Convert(edtHoehe);
}

// The value needs at most two characters: 100 would be cut to 10 by the field's limit.
void TfrmGroesse::SetBreite(std::int32_t value)
{
    edtBreite->setText(QString::number(value));
}

void TfrmGroesse::SetHoehe(std::int32_t value)
{
    edtHoehe->setText(QString::number(value));
}

void TfrmGroesse::btnOKClick()
{
    // Each check reads its field afresh; any failure keeps the dialog open without a word.
    try {
        // The limits themselves are allowed. The width is tested first, and a width out of range
        // returns before the height is read.
        if (GetBreite() < kMinCols || GetBreite() > kMaxCols || GetHoehe() < kMinRows || GetHoehe() > kMaxRows)
            return;
    } catch (const EError&) {
        return;
    }
    // Reached only with both values in range, so an accepted result vouches for them.
    accept();
}

void TfrmGroesse::btnCancelClick()
{
    // The fields keep what was typed, so a caller has to look at the result before using them.
    reject();
}

} // namespace pellarino
