// SPDX-License-Identifier: GPL-2.0-or-later
#include "Game.h"

#include "Errors.h"
#include "Text.h"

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
    FCols = cols;
    FRows = rows;
    FCards.assign(static_cast<std::size_t>(CardCount()) + 1, TCard{});
    for (std::size_t n = 1; n < FCards.size(); ++n)
        FCards[n].PicIndex = -1;
}

void TGame::Clear()
{
    ++FGeneration;
    FCards.clear();
    FPlayList.clear();
}

const std::string& TGame::PictureAt(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= FPlayList.size())
        throw EError("EStringListError", FormatMessage("Der Index der Liste überschreitet das Maximum (%d)", index));
    return FPlayList[static_cast<std::size_t>(index)];
}

bool TGame::OnBoard(std::int32_t picIndex) const
{
    bool found = false;
    // Every card is compared, as the budget counts compared draws, not compared cards.
    for (std::size_t n = 1; n < FCards.size(); ++n)
        found = found || FCards[n].PicIndex == picIndex;
    return found;
}

void TGame::Deal(bool noDoubles)
{
    ++FGeneration;
    const auto generation = FGeneration;
    FGameOn = false;
    FTurned = 0;
    for (int n = 1; n <= CardsBuilt(); ++n) {
        FCards[n].FaceUp = false;
        FCards[n].PicIndex = -1;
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

        int budget = kDrawBudget;
        std::int32_t pos;
        bool rejected;
        do {
            pos = FRandom.Draw(pictures);
            rejected = false;
            if (noDoubles && budget > 0) {
                rejected = OnBoard(pos);
                --budget;
            }
        } while (rejected);

        FCards[i].PicIndex = pos;
        FCards[i].FaceUp = true;
        CardClick(i);

        // Every card before i has a picture and at least one after it is free.
        int partner;
        do {
            partner = FRandom.Draw(cards) + 1;
        } while (FCards[partner].PicIndex != -1);
        FCards[partner].PicIndex = pos;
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
        FView.ShowPicture(card, PictureAt(FCards[card].PicIndex));
        if (FGameOn) {
            ++FTurned;
            if (FTurned == 2)
                Judge();
        }
    } else {
        FView.ShowBack(card);
    }
}

void TGame::Judge()
{
    int a = 0;
    int b = 0;
    for (int n = 1; n <= CardsBuilt(); ++n) {
        if (FCards[n].PicIndex != -1 && FCards[n].FaceUp) {
            if (a == 0)
                a = n;
            b = n;
        }
    }
    // Fewer than two face-up cards (a card back failed during "Alle umdrehen"): nothing to judge.
    if (a == 0 || a == b) {
        FTurned = 0;
        return;
    }

    const bool match = FCards[a].PicIndex == FCards[b].PicIndex;
    const auto generation = FGeneration;
    for (int step = 0; step < (match ? 2 : 4); ++step)
        FView.PauseStep();
    // A deal or rebuild inside the pause replaced the cards that were judged.
    if (generation != FGeneration) {
        FTurned = 0;
        return;
    }

    if (match) {
        FView.ClearPicture(a);
        FView.ClearPicture(b);
        FCards[a].PicIndex = -1;
        FCards[b].PicIndex = -1;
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
    for (int n = 1; n <= CardsBuilt(); ++n) {
        if (FCards[n].PicIndex == -1)
            continue;
        if (FCards[n].FaceUp) {
            FCards[n].FaceUp = false;
            FView.ShowBack(n);
        } else {
            FCards[n].FaceUp = true;
            FView.ShowPicture(n, PictureAt(FCards[n].PicIndex));
        }
    }
}

} // namespace pellarino
