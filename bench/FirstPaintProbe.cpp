// SPDX-License-Identifier: GPL-2.0-or-later
// Preloaded into a program by the start-up benchmark: at the first time the program puts a
// painted window on the screen (QBackingStore::flush), writes the monotonic clock (ns) and the
// resident memory (KiB) to the file PELLARINO_PROBE_OUT names, and ends the program.
#include "ResidentMemory.h"

#include <QBackingStore>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

void QBackingStore::flush(const QRegion& region, QWindow* window, const QPoint& offset)
{
    using TFlush = void (*)(QBackingStore*, const QRegion&, QWindow*, const QPoint&);
    static const auto real = reinterpret_cast<TFlush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(this, region, window, offset);
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* out = std::getenv("PELLARINO_PROBE_OUT")) {
        if (std::FILE* file = std::fopen(out, "w")) {
            std::fprintf(file, "%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, bench::CurrentRssKiB());
            std::fclose(file);
        }
    }
    _exit(0);
}
