// SPDX-License-Identifier: GPL-2.0-or-later
#include "HeapPolicy.h"

#include <malloc.h>

namespace pellarino {

void ReturnLargeBlocksAtOnce()
{
    // glibc maps blocks from 128 KiB up on their own and unmaps them when freed, but raises that
    // threshold to the size of every such block freed, up to 32 MiB. After the first photo, the
    // decoders' buffers (a 12-megapixel photo's file and planes are 3 to 48 MiB) then come from
    // the decoding threads' heaps, which keep them: 20 HEIC photos on 10 x 4 peaked at about
    // 340 MiB instead of 220. A threshold set by hand stays where it is. At 1 MiB, not glibc's
    // 128 KiB, the decoders' many smaller blocks stay in the heap, where they cost no system
    // call each (a HEIC photo shown right after the deal came about 15 % sooner than at 128 KiB).
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

} // namespace pellarino
