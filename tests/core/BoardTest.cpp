// SPDX-License-Identifier: GPL-2.0-or-later
#include "Board.h"

#include <gtest/gtest.h>

using namespace pellarino;

// Checks a table of boards both ways between card number and column and row, then the frame index:
// cards count from 1, frames from 0.
TEST(Board, CardsAreNumberedColumnByColumnAndFramesRowByRow)
{
    const struct {
        int Cols, Rows, Card, Col, Row, Panel;
    } cases[] = {
        {5, 4, 1, 1, 1, 0},  {5, 4, 5, 2, 1, 1},  {5, 4, 4, 1, 4, 15}, {5, 4, 17, 5, 1, 4},
        {5, 4, 20, 5, 4, 19}, {3, 3, 4, 2, 1, 1}, {3, 3, 9, 3, 3, 8},  {50, 45, 2250, 50, 45, 2249},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardColumn(c.Card, c.Rows), c.Col) << c.Card;
        EXPECT_EQ(CardRow(c.Card, c.Rows), c.Row) << c.Card;
        EXPECT_EQ(CardNumber(c.Col, c.Row, c.Rows), c.Card) << c.Card;
        // Takes the columns, not the rows: on 5 x 4, card 4 in column 1, row 4 has three full rows
        // before it, so 3 * 5 + 0 = 15.
        EXPECT_EQ(PanelIndex(c.Col, c.Row, c.Cols), c.Panel) << c.Card;
    }
}
