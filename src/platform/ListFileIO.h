// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ListFile.h"

#include <cstddef>

namespace pellarino {

// What "Bilderliste.TXT" is at a moment: which file, and a hash of its bytes. Two stamps differ
// when the file was replaced, changed or made in between.
struct TListFileStamp {
    bool Exists = false;
    unsigned long long Device = 0, Inode = 0;
    std::size_t Hash = 0;
    bool operator==(const TListFileStamp&) const = default;
};
TListFileStamp ListFileStamp();

// Reads "Bilderliste.TXT" in the current directory into its lines; notes what the file was
// when asked (see ListFileStamp).
TLines ReadListFile(TListFileStamp* stamp = nullptr);

// Whether something named "Bilderliste.TXT" is there (readable or not).
bool ListFileExists();

// Replaces "Bilderliste.TXT" in the current directory by these lines, safely.
void WriteListFile(const TLines& lines);

} // namespace pellarino
