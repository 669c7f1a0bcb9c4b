// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFileIO.h"

#include "SafeFile.h"

namespace pellarino {

TLines ReadListFile()
{
    return SplitLines(ReadFileBytes(kListFileName, kListFileName));
}

void WriteListFile(const TLines& lines)
{
    ReplaceFileSafely(kListFileName, JoinLines(lines), kListFileName);
}

} // namespace pellarino
