// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFileIO.h"

#include "Limits.h"
#include "SafeFile.h"

#include <sys/stat.h>

namespace pellarino {

TLines ReadListFile()
{
    return SplitLines(ReadFileBytes(kListFileName, kListFileName, kMaxListFileBytes));
}

bool ListFileExists()
{
    struct stat st {};
    return ::stat(kListFileName, &st) == 0;
}

void WriteListFile(const TLines& lines)
{
    ReplaceFileSafely(kListFileName, JoinLines(lines), kListFileName);
}

} // namespace pellarino
