// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;

namespace pellarino {

// The heading dialog "Neue Überschrift": one edit field, "OK" and "Abbruch". It checks nothing;
// the editor trims and checks the text.
class TfrmUeberschrift : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUeberschrift(QWidget* owner);
    ~TfrmUeberschrift() override;

    QFrame* Panel1;
    QLineEdit* edtUeber;
    QFrame* Panel2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormResize();
};

} // namespace pellarino
