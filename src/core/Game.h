// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Board.h"
#include "GameFiles.h"
#include "ListFile.h"
#include "Random.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellarino {

// What the rules need from the window that shows the board. Card numbers run from 1.
class IBoardView {
public:
    virtual ~IBoardView() = default;
    virtual void ShowBack(int card) = 0;                            // may throw
    virtual void ShowPicture(int card, const std::string& path) = 0; // may throw
    virtual void ClearPicture(int card) = 0;
    // Whether a card's picture is drawn, or nothing is on its way to the screen. Never waits: a
    // picture still being decoded (which may yet fail) is waited for by PictureWaitStep.
    virtual bool PictureShown(int card) = 0;
    virtual void Beep() = 0;
    // One step of a pause: handle pending events, then sleep 500 ms. Commands may run nested.
    virtual void PauseStep() = 0;
    // One step of the wait for a judged pair's pictures: a pause step that ends as soon as
    // settled() holds (it is asked again whenever a picture has arrived).
    virtual void PictureWaitStep(const std::function<bool()>& settled) = 0;
};

// The game state of the main window and the rules of dealing and play.
class TGame {
public:
    TGame(IBoardView& view, IRandom& random) : FView(view), FRandom(random) {}

    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    void SetSize(int cols, int rows);
    // A plain product: it does not look at the card table, which is empty before the first build.
    int CardCount() const { return FCols * FRows; }
    // Cards actually in the table (0 before the first build).
    int CardsBuilt() const { return FCards.empty() ? 0 : static_cast<int>(FCards.size()) - 1; }
    const TCard& Card(int n) const { return FCards.at(static_cast<std::size_t>(n)); }
    bool GameOn() const { return FGameOn; }
    int Turned() const { return FTurned; }
    const TLines& PlayList() const { return FPlayList; }
    void SetPlayList(TLines playList);

    // Replaces the card table by one of cols x rows cards, all out of play. Refuses sizes that
    // are negative or beyond the largest board before anything changes.
    void BuildBoard(int cols, int rows);
    void Clear();

    void Deal(bool noDoubles);   // btnNeuClick
    void CardClick(int card);    // Image1Click
    void TurnAll();              // btnAllClick
    // A card's picture failed after the card was turned (while it was decoded): the card is face
    // down again and in play, as when its picture fails to load, and no longer counts in the move.
    // Any card whose picture is not shown any more is passed over. May throw (the card back).
    void PictureFailed(int card);

    // The number of draws compared against the board for one pair before one is taken unchecked.
    static constexpr int kDrawBudget = 10000;
    // At most this many pause steps wait for the pictures of a judged pair before its pause.
    static constexpr int kPictureWaitSteps = 10;

    // Whether a card in play shows the picture at this play list position; constant time.
    bool OnBoard(std::int32_t picIndex) const;

private:
    // Bewerten: runs when a click turns the second card of a move; first and second are the
    // move's two cards in the order turned.
    void Judge(int first, int second);
    // Shows a card's picture; when that fails the card is face down again and the failure goes on.
    void TurnUp(int card);
    // Turns a card whose picture failed face down again, taking it out of the move under way.
    void Withdraw(int card);
    void EndMove();
    const std::string& PictureAt(std::int32_t index) const;
    // Every change of a card's picture goes through here, so the counts below stay in step.
    void SetPicIndex(int card, std::int32_t picIndex);
    void CountPictures();

    IBoardView& FView;
    IRandom& FRandom;
    int FCols = 0;
    int FRows = 0;
    std::vector<TCard> FCards;
    TLines FPlayList;
    // Per play list position, the cards that carry it; and how many positions have any.
    std::vector<int> FOnBoard;
    std::int32_t FPicturesOnBoard = 0;
    bool FGameOn = false;
    int FTurned = 0;
    // The card the player turned first in the move under way (0: none).
    int FMoveFirst = 0;
    // The two cards being judged, during the judging's pause (0: none), and whether a picture
    // failure turned one of them down meanwhile.
    int FJudgedA = 0;
    int FJudgedB = 0;
    bool FJudgedWithdrawn = false;
    // Advanced by every deal and every rebuild, so a paused operation can tell that a nested
    // command replaced the game or the board under it.
    std::uint64_t FGeneration = 0;
};

} // namespace pellarino
