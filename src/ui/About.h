// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace pellarino {

class TImage;

// The about window "Info": picture, product name, version, maker and address.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner, const QString& executable = {});
    ~TfrmAbout() override;

    QFrame* Panel1;
    TImage* ProgramIcon;
    QLabel* Pellarino;
    QLabel* lblVer;
    QLabel* lblMaker;
    QLabel* Comments;
    QLabel* Label1;
    QPushButton* OKButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QString& executable);
};

} // namespace pellarino
