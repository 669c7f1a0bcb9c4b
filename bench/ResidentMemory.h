// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// A figure of this process's memory as /proc/self/status tells it (field: "VmRSS:", "VmHWM:"),
// in KiB; 0 where /proc is not there. Header only: the start-up probe is preloaded into programs
// and links nothing of the benchmarks.
inline long SelfStatusKiB(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kib = std::atol(line + length);
    std::fclose(status);
    return kib;
}

// The resident memory of this process now.
inline long CurrentRssKiB()
{
    return SelfStatusKiB("VmRSS:");
}

} // namespace bench
