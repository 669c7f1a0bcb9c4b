// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellarino {

// The board size dialog "Abmessungen": columns 3 to 50, rows 3 to 45.
class TfrmGroesse : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroesse(QWidget* owner);
    ~TfrmGroesse() override;

    // Fail with EConvertError when the field's text is not a number.
    std::int32_t GetBreite() const;
    std::int32_t GetHoehe() const;
    void SetBreite(std::int32_t value);
    void SetHoehe(std::int32_t value);

    void btnOKClick();
    void btnCancelClick();

    QFrame* Panel1;
    QFrame* Panel2;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QLabel* lblBreite;
    QLabel* lblHoehe;
    QLineEdit* edtBreite;
    QLineEdit* edtHoehe;
};

extern TfrmGroesse* frmGroesse;

} // namespace pellarino
