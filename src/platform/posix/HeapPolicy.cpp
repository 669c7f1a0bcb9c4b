// SPDX-License-Identifier: GPL-2.0-or-later
#include "HeapPolicy.h"

#include <malloc.h>

namespace pellarino {

void ReturnLargeBlocksAtOnce()
{
    // glibc maps blocks from 128 KiB up on their own and unmaps them when freed, but raises that
    // threshold to the size of every such block freed, up to 32 MiB. After the first photo, the
    // decoders' buffers (a 12-megapixel photo's planes are 6 to 48 MiB) then come from the
    // decoding thread's heap, which keeps them; with three threads decoding, the program held
    // three times as much as it ever used at once. A threshold set by hand stays where it is.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace pellarino
