// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ListFile.h"

namespace pellarino {

// Reads "Bilderliste.TXT" in the current directory into its lines.
TLines ReadListFile();

// Whether something named "Bilderliste.TXT" is there (readable or not).
bool ListFileExists();

// Replaces "Bilderliste.TXT" in the current directory by these lines, safely.
void WriteListFile(const TLines& lines);

} // namespace pellarino
