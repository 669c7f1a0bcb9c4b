// SPDX-License-Identifier: GPL-2.0-or-later
#include "HeapPolicy.h"

namespace pellarino {

void ReturnLargeBlocksAtOnce()
{
    // The Windows heap gives blocks of half a megabyte and more their own virtual memory and
    // releases it when they are freed.
}

} // namespace pellarino
