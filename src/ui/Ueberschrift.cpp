// SPDX-License-Identifier: GPL-2.0-or-later
#include "Ueberschrift.h"

#include "WindowLook.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace pellarino {

TfrmUeberschrift::TfrmUeberschrift(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmUeberschrift"));
    setWindowTitle(QStringLiteral("Neue Überschrift"));
    ApplyWindowFont(this);
    // A client area of 316 x 90: one line to edit and the two buttons.
    resize(316, 90);
    move(488, 310);

    Panel1 = MakePanel(this, "Panel1");
    edtUeber = new QLineEdit(Panel1);
    edtUeber->setObjectName(QStringLiteral("edtUeber"));
    edtUeber->setGeometry(8, 13, 297, 21);
    // The field has no label beside it: the window's title says what it takes.
    edtUeber->setAccessibleName(QStringLiteral("Neue Überschrift"));

    Panel2 = MakePanel(this, "Panel2");
    btnOK = new QPushButton(QStringLiteral("OK"), Panel2);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(8, 8, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(232, 8, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edtUeber, btnOK);
    setTabOrder(btnOK, btnCancel);
    edtUeber->setFocus();
}

TfrmUeberschrift::~TfrmUeberschrift() = default;

void TfrmUeberschrift::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int barHeight = 41;
    Panel2->setGeometry(0, height() - barHeight, width(), barHeight);
    Panel1->setGeometry(0, 0, width(), height() - barHeight);
    // "Abbruch" keeps its distance from the right edge, the field from the bottom of its area.
    // At 232 in the first width of 316.
    constexpr int kFirstWidth = 316, kCancelLeft = 232;
    btnCancel->move(width() - (kFirstWidth - kCancelLeft), 8);
    edtUeber->move(edtUeber->x(), Panel1->height() - (49 - 13));
    FormResize();
}

void TfrmUeberschrift::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormResize();
    edtUeber->setFocus();
}

void TfrmUeberschrift::FormResize()
{
    edtUeber->setGeometry(5, edtUeber->y(), Panel1->width() - 10, edtUeber->height());
}

} // namespace pellarino
