// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// Lets the calling thread run only when no other thread of the program or the desktop wants the
// processor (background work, such as decoding pictures ahead). For the thread's whole life: a
// priority once lowered cannot be raised again without privileges.
void RunThisThreadAtLowestPriority();
// Whether the calling thread was set so (its work can wait for everybody else's).
bool ThisThreadRunsAtLowestPriority();

} // namespace pellarino
