// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFileIO.h"

#include "FileLookup.h"
#include "Limits.h"
#include "SafeFile.h"

#include <functional>
#include <sys/stat.h>

namespace pellarino {

TLines ReadListFile()
{
    return SplitLines(ReadFileBytes(FindFile(kListFileName), kListFileName, kMaxListFileBytes));
}

TListFileStamp ListFileStamp()
{
    TListFileStamp stamp;
    const std::string path = FindFile(kListFileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    try {
        stamp.Hash = std::hash<std::string>()(ReadFileBytes(path, kListFileName, kMaxListFileBytes));
    } catch (const std::exception&) {
        stamp.Hash = static_cast<std::size_t>(-1); // unreadable now: not what was read
    }
    return stamp;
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
