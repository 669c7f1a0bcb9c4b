// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// The resident memory of this process now, in KiB (0 where /proc is not there). Header only:
// the start-up probe is preloaded into programs and links nothing of the benchmarks.
inline long CurrentRssKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::atol(line + 6);
    std::fclose(status);
    return kib;
}

} // namespace bench
