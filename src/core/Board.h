// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

namespace pellarino {

// One card of the board. The picture control that shows it is the view's business: the view
// finds it by the card's number.
struct TCard {
    bool FaceUp = false;
    std::int32_t PicIndex = 0; // position in the play list, -1 = out of play
    bool Found = false;        // out of play since its pair was found (not merely never dealt)
};

// The board's sizes: the first start's, the smallest and the largest the size dialog offers
// (anything beyond is refused before it is built).
inline constexpr int kDefaultCols = 5;
inline constexpr int kDefaultRows = 4;
inline constexpr int kMinCols = 3;
inline constexpr int kMinRows = 3;
inline constexpr int kMaxCols = 50;
inline constexpr int kMaxRows = 45;

// Cards are numbered column by column from 1; the frame grid runs row by row from 0.
constexpr int CardNumber(int col, int row, int rows) { return (col - 1) * rows + row; }
constexpr int CardColumn(int card, int rows) { return (card - 1) / rows + 1; }
constexpr int CardRow(int card, int rows) { return (card - 1) % rows + 1; }
constexpr int PanelIndex(int col, int row, int cols) { return (col - 1) + (row - 1) * cols; }

} // namespace pellarino
