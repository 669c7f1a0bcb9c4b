// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "TitleMusic.h"

#include <QWidget>

#include <array>
#include <memory>

class QToolButton;
class QTimer;

namespace pellarino {

// The media player control: a bar of nine buttons over the title music. It owns the music
// element, so the piece is closed when the control is destroyed with the main window.
class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    enum TButton { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject, btCount };

    TMediaPlayer(std::unique_ptr<ITitleMusic> music, QWidget* parent);
    ~TMediaPlayer() override;

    ITitleMusic& Music() { return *FMusic; }
    QToolButton* Button(TButton button) const { return FButtons[button]; }
    // Brings the buttons' enabled states up to date with the piece.
    void UpdateButtons();
    void Press(TButton button);

    // How far "step" and "back" move in the piece.
    static constexpr double kStepSeconds = 5.0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void MoveCurrent(int delta);
    void ShowCurrent();

    std::unique_ptr<ITitleMusic> FMusic;
    std::array<QToolButton*, btCount> FButtons{};
    QTimer* FTimer;
    int FCurrent = btPlay;
};

} // namespace pellarino
