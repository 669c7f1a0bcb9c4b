// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "CardBoard.h"
#include "CardFrame.h"
#include "Game.h"
#include "LoadedPictures.h"
#include "PictureFailures.h"
#include "PictureStore.h"
#include "Random.h"
#include "Settings.h"
#include "TitleMusic.h"
#include "WindowBounds.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;

namespace pellarino {

class IPause;
class TCardBoard;
class TMediaPlayer;

// What the main window takes from outside; tests put their own in place.
struct TZoravelServices {
    // Opens the title music (main() opens "Titelmusik.mp3" in the current directory), or throws
    // the failure. Required. Called once, when the window's controls and menus are made and laid
    // out: main() begins the opening on a thread of its own before the window is made.
    std::function<std::unique_ptr<ITitleMusic>()> OpenMusic;
    IPause* Pause = nullptr;          // the real 500 ms pause when empty
    // What the game, the editor and the dialogs keep of their pictures; a store of the window's
    // own when empty.
    TPictureStorePtr Pictures;
    IRandom* Random = nullptr;        // the window's own generator when empty
    ISettingsStore* Store = nullptr;  // required
    std::function<void()> Beep;       // the system beep when empty
};

// The main window "Memory": title strip, board area with the card frames, menus, and the game.
class TfrmZoravel : public QMainWindow, private IBoardView, private ISettingsTarget {
    Q_OBJECT
public:
    explicit TfrmZoravel(TZoravelServices services = {});
    ~TfrmZoravel() override;

    // The game and the board that shows it (read-only for the dialogs; tests reach the cells
    // through the board).
    const TGame& Game() const { return FGame; }
    int CardCount() const { return FGame.CardCount(); }
    TCardBoard* Board() const { return FBoard; }

    void BuildBoard(int cols, int rows);
    void ReloadPictures();
    void FormResize();
    // Has the pictures of the cards in play decoded before they are turned (after a deal, a new
    // board, a resize), from the event loop.
    void ScheduleDecodeAhead();

    // Commands of the menus.
    void btnNeuClick();
    void btnAllClick();
    void Image1Click(const TCardFrame& sender);
    void mnuListebearbeitenClick();
    void mnuNoDoublesClick();
    void mnuMusikClick();
    void Gre1Click();
    void mnuZuschneidenClick();
    void Hilfe1Click();
    void mnuEndeClick();

    void LoadDefaults();
    void SaveDefaults();

    // Controls, named as in the window's layout.
    QFrame* panTop = nullptr;
    QLabel* sttTitle = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel5 = nullptr;
    QFrame* panMain = nullptr;
    TMediaPlayer* MediaPlayer1 = nullptr;
    QMenu* Alleumdrehen1 = nullptr; // "Datei"
    QMenu* Optionen1 = nullptr;     // "Spiel"
    QMenu* Parameter1 = nullptr;    // "Einstellungen"
    QAction* Hilfe1 = nullptr;
    QAction* mnuListebearbeiten = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuStart = nullptr;
    QAction* mnuDrehen = nullptr;
    QAction* mnuEnde = nullptr;
    QAction* mnuNoDoubles = nullptr;
    QAction* mnuMusik = nullptr;
    QAction* Gre1 = nullptr;
    QAction* mnuZuschneiden = nullptr;
    QMenu* popMemory = nullptr;
    QAction* popNeu = nullptr;
    QAction* Umdrehen1 = nullptr;
    // The window's bounds as the settings store them.
    TWindowBounds& WindowBounds() { return FBounds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DecodeAhead();
    void CreateControls();
    void CreateMenus();
    void CreateMediaPlayer();
    void FormCreate();
    void FormDestroy();
    // Starts the title music when "Musik" is checked and stops it otherwise.
    void FollowMusik();
    // What a card shows, for assistive technology.
    TCardDescription DescribeCard(int card) const;

    // IBoardView
    void ShowBack(int card) override;
    void ShowPicture(int card, const std::string& path) override;
    void ClearPicture(int card) override;
    bool PictureShown(int card) override;
    void Beep() override;
    void PauseStep() override;
    void PictureWaitStep(const std::function<bool()>& settled) override;

    // ISettingsTarget
    bool MusikChecked() const override;
    void SetMusikChecked(bool checked) override;
    bool NoDoublesChecked() const override;
    void SetNoDoublesChecked(bool checked) override;
    int Cols() const override;
    void SetCols(int cols) override;
    int Rows() const override;
    void SetRows(int rows) override;
    int Top() const override;
    void SetTop(int top) override;
    int Left() const override;
    void SetLeft(int left) override;
    int Width() const override;
    void SetWidth(int width) override;
    int Height() const override;
    void SetHeight(int height) override;
    bool CropChecked() const override;
    void SetCropChecked(bool checked) override;

    TZoravelServices FServices;
    std::unique_ptr<IPause> FOwnPause;
    TRandom FOwnRandom;
    bool FAheadScheduled = false;
    IRandom& FRandom;
    TGame FGame;
    TCardBoard* FBoard = nullptr; // the frame grid: builds, places and draws the cards
    QFrame* FBorder = nullptr; // panMain's border, above the cards
    // Pictures that failed while cards were shown, reported in one box once the board settles.
    TPictureFailures FFailures;
    // Shared with the workers' loads of the work ahead, which may outlive a deal.
    std::shared_ptr<TLoadedPictures> FLoaded = std::make_shared<TLoadedPictures>();
    // The whole window's bounds, frame included, as the settings keep them.
    TWindowBounds FBounds{*this};
    bool FPainted = false;
};

// The main window, set as soon as it exists.
extern TfrmZoravel* frmZoravel;

} // namespace pellarino
