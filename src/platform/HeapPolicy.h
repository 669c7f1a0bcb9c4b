// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// Has the memory of a large block (a photo decoded whole, some tens of megabytes) go back to the
// system as soon as the block is freed, whichever thread freed it. Called once, first thing in
// main(), before any other thread runs.
void ReturnLargeBlocksAtOnce();

} // namespace pellarino
