// SPDX-License-Identifier: GPL-2.0-or-later
#include "Game.h"

#include "Errors.h"
#include "Text.h"

#include <algorithm>
#include <exception>
#include <set>

namespace pellarino {

void TGame::SetSize(int cols, int rows)
{
    FCols = cols;
    FRows = rows;
}

void TGame::BuildBoard(int cols, int rows)
{
    if (cols < 0 || rows < 0 || cols > kMaxCols || rows > kMaxRows)
        throw EError("EInvalidOperation", "Ungültige Spielfeldgröße " + std::to_string(cols) + " × " + std::to_string(rows));
    ++FGeneration;
    EndMove();
    FCols = cols;
    FRows = rows;
    FCards.assign(static_cast<std::size_t>(CardCount()) + 1, TCard{});
    for (std::size_t n = 1; n < FCards.size(); ++n)
        FCards[n].PicIndex = -1;
    CountPictures();
}

void TGame::Clear()
{
    ++FGeneration;
    EndMove();
    FCards.clear();
    FPlayList.clear();
    CountPictures();
}

void TGame::SetPlayList(TLines playList)
{
    FPlayList = std::move(playList);
    CountPictures();
}

void TGame::CountPictures()
{
    FOnBoard.assign(FPlayList.size(), 0);
    FPicturesOnBoard = 0;
    for (std::size_t n = 1; n < FCards.size(); ++n) {
        const auto index = FCards[n].PicIndex;
        if (index >= 0 && static_cast<std::size_t>(index) < FOnBoard.size() && FOnBoard[static_cast<std::size_t>(index)]++ == 0)
            ++FPicturesOnBoard;
    }
}

void TGame::SetPicIndex(int card, std::int32_t picIndex)
{
    auto& slot = FCards[static_cast<std::size_t>(card)].PicIndex;
    const auto counted = [this](std::int32_t index) { return index >= 0 && static_cast<std::size_t>(index) < FOnBoard.size(); };
    if (counted(slot) && --FOnBoard[static_cast<std::size_t>(slot)] == 0)
        --FPicturesOnBoard;
    slot = picIndex;
    if (counted(slot) && FOnBoard[static_cast<std::size_t>(slot)]++ == 0)
        ++FPicturesOnBoard;
}

const std::string& TGame::PictureAt(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= FPlayList.size())
        throw EError("EStringListError", FormatMessage("Der Index der Liste überschreitet das Maximum (%d)", index));
    return FPlayList[static_cast<std::size_t>(index)];
}

bool TGame::OnBoard(std::int32_t picIndex) const
{
    return picIndex >= 0 && static_cast<std::size_t>(picIndex) < FOnBoard.size() && FOnBoard[static_cast<std::size_t>(picIndex)] > 0;
}

void TGame::Deal(bool noDoubles)
{
    ++FGeneration;
    const auto generation = FGeneration;
    FGameOn = false;
    FTurned = 0;
    EndMove();
    for (int n = 1; n <= CardsBuilt(); ++n) {
        FCards[n].FaceUp = false;
        FCards[n].Found = false;
        SetPicIndex(n, -1);
        FView.ClearPicture(n);
    }

    FView.PauseStep();
    // A deal or a rebuild that ran inside the pause has the last word.
    if (generation != FGeneration)
        return;

    const auto pictures = static_cast<std::int32_t>(FPlayList.size());
    const int cards = CardsBuilt();
    int free = cards;
    for (int i = 1; i <= cards; ++i) {
        if (free < 2 || FCards[i].PicIndex != -1)
            continue;

        // Up to the budget, a draw whose picture is already on the board is drawn again; then
        // one draw is taken unchecked.
        int budget = noDoubles ? kDrawBudget : 0;
        std::int32_t pos;
        for (;;) {
            if (budget > 0 && pictures > 0 && FPicturesOnBoard == pictures) {
                // Every picture is on the board: each remaining compared draw would be rejected.
                FRandom.Discard(budget, pictures);
                budget = 0;
            }
            pos = FRandom.Draw(pictures);
            if (budget == 0)
                break;
            --budget;
            if (!OnBoard(pos))
                break;
        }

        // Flagged face up, the click turns the card over: it shows the back, and no game is in
        // progress yet to count it.
        SetPicIndex(i, pos);
        FCards[i].FaceUp = true;
        CardClick(i);

        // Every card before i has a picture and at least one after it is free.
        int partner;
        do {
            partner = FRandom.Draw(cards) + 1;
        } while (FCards[partner].PicIndex != -1);
        SetPicIndex(partner, pos);
        FCards[partner].FaceUp = true;
        CardClick(partner);

        free -= 2;
    }

    FGameOn = true;
    FTurned = 0;
}

void TGame::CardClick(int card)
{
    if (FGameOn && FTurned == 2) {
        FView.Beep();
        return;
    }
    if (card < 1 || card > CardsBuilt())
        return;
    if (FCards[card].PicIndex == -1)
        return;
    if (FCards[card].FaceUp && FGameOn)
        return;

    FCards[card].FaceUp = !FCards[card].FaceUp;
    if (FCards[card].FaceUp) {
        TurnUp(card);
        if (FGameOn) {
            ++FTurned;
            if (FTurned == 1)
                FMoveFirst = card;
            else if (FTurned == 2)
                Judge(FMoveFirst, card);
        }
    } else {
        FView.ShowBack(card);
    }
}

void TGame::TurnUp(int card)
{
    try {
        FView.ShowPicture(card, PictureAt(FCards[card].PicIndex));
    } catch (...) {
        // The picture control still shows the back: the card stays face down and in play, and
        // the move goes on without it.
        Withdraw(card);
        throw;
    }
}

void TGame::PictureFailed(int card)
{
    // Only a card that shows its picture can lose it: one turned down, or taken off the board
    // since, keeps what it shows now.
    if (card < 1 || card > CardsBuilt() || FCards[card].PicIndex == -1 || !FCards[card].FaceUp)
        return;
    Withdraw(card);
    FView.ShowBack(card);
}

void TGame::Withdraw(int card)
{
    FCards[card].FaceUp = false;
    if (!FGameOn)
        return;
    if (card == FJudgedA || card == FJudgedB)
        FJudgedWithdrawn = true; // the judging sees it after its pause
    else if (FTurned == 1 && card == FMoveFirst) {
        EndMove();
        FTurned = 0;
    }
}

void TGame::EndMove()
{
    FMoveFirst = 0;
    FJudgedA = 0;
    FJudgedB = 0;
    FJudgedWithdrawn = false;
}

void TGame::Judge(int first, int second)
{
    // Only the two cards the player turned in this move are judged, never cards that merely lie
    // face up: after "Alle umdrehen" in mid-move every card may be face up, and judging the
    // first and the last of them would take off or turn back cards the player never chose. Both
    // must still lie face up in play: "Alle umdrehen" may have turned the first one down again,
    // or a rebuild may have replaced the board. Otherwise the move ends without a verdict.
    const auto faceUpInPlay = [this](int n) {
        return n >= 1 && n <= CardsBuilt() && FCards[n].PicIndex != -1 && FCards[n].FaceUp;
    };
    EndMove();
    if (first == second || !faceUpInPlay(first) || !faceUpInPlay(second)) {
        FTurned = 0;
        return;
    }
    // The lower card number first, as everywhere on the board.
    const auto [a, b] = std::minmax(first, second);

    const bool match = FCards[a].PicIndex == FCards[b].PicIndex;
    const auto generation = FGeneration;
    FJudgedA = a;
    FJudgedB = b;
    // The pause begins once both pictures are shown: one still being decoded may yet fail, and
    // the child sees the pair for the whole pause. The wait is part of the pause, and ends as
    // soon as the last of them arrives.
    const auto settled = [&] {
        return generation != FGeneration || FJudgedWithdrawn || (FView.PictureShown(a) && FView.PictureShown(b));
    };
    for (int step = 0; step < kPictureWaitSteps && !settled(); ++step)
        FView.PictureWaitStep(settled);
    // A card turned down meanwhile, or a deal or rebuild, ends the pause: there is nothing left
    // to judge.
    for (int step = 0; step < (match ? 2 : 4) && generation == FGeneration && !FJudgedWithdrawn; ++step)
        FView.PauseStep();
    // A deal or rebuild inside the pause replaced the cards that were judged.
    if (generation != FGeneration) {
        FTurned = 0;
        return;
    }
    // A picture that failed during the pause turned its card down, and a pair nobody saw is no
    // verdict: the card stays in play, and a card still showing its picture goes on as the
    // first of the move.
    const bool withdrawn = FJudgedWithdrawn;
    EndMove();
    if (withdrawn) {
        FMoveFirst = faceUpInPlay(a) ? a : faceUpInPlay(b) ? b : 0;
        FTurned = FMoveFirst != 0 ? 1 : 0;
        return;
    }

    if (match) {
        FView.ClearPicture(a);
        FView.ClearPicture(b);
        SetPicIndex(a, -1);
        SetPicIndex(b, -1);
        FCards[a].Found = true;
        FCards[b].Found = true;
    } else {
        FView.ShowBack(a);
        FCards[a].FaceUp = false;
        FView.ShowBack(b);
        FCards[b].FaceUp = false;
    }
    FTurned = 0;
}

void TGame::TurnAll()
{
    // A picture that fails does not stop the walk: its card stays face down, the others turn,
    // and the failures are reported once the walk is done, in one report. A failing card back
    // (the game's own file, the same for every card) stops it at once.
    std::exception_ptr failure;
    std::set<std::string> failed; // each picture once, however many cards show it
    for (int n = 1; n <= CardsBuilt(); ++n) {
        if (FCards[n].PicIndex == -1)
            continue;
        if (FCards[n].FaceUp) {
            FCards[n].FaceUp = false;
            FView.ShowBack(n);
        } else {
            FCards[n].FaceUp = true;
            try {
                TurnUp(n);
            } catch (const std::exception& error) {
                if (!failure)
                    failure = std::current_exception();
                failed.insert(error.what());
            }
        }
    }
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const EError& first) {
        if (failed.size() > 1)
            throw EPicturesFailed(first, static_cast<int>(failed.size()));
        throw;
    }
}

} // namespace pellarino
