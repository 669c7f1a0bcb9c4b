// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFileIO.h"

#include "FileLookup.h"
#include "Limits.h"
#include "SafeFile.h"

#include <sys/stat.h>

namespace pellarino {

TLines ReadListFile()
{
    return SplitLines(ReadFileBytes(FindFile(kListFileName), kListFileName, kMaxListFileBytes));
}

bool ListFileExists()
{
    struct stat st {};
    return ::stat(FindFile(kListFileName).c_str(), &st) == 0;
}

void WriteListFile(const TLines& lines)
{
    // A list named in another letter case (bilderliste.txt) is the list: it is written, not a second file.
    ReplaceFileSafely(FindFile(kListFileName), JoinLines(lines), kListFileName);
}

} // namespace pellarino
