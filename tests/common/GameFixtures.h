// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Game.h"

// Questions about a dealt board, for the core and the widget tests alike (standard C++ only).
namespace fixtures {

// The other card that carries the same picture as `card`, or 0.
inline int PartnerOf(const pellarino::TGame& game, int card)
{
    for (int n = 1; n <= game.CardsBuilt(); ++n)
        if (n != card && game.Card(n).PicIndex == game.Card(card).PicIndex)
            return n;
    return 0;
}

} // namespace fixtures
