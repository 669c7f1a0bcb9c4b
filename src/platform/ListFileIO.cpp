// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListFileIO.h"

#include "FileLookup.h"
#include "FileSystem.h"
#include "Limits.h"
#include "SafeFile.h"

#include <functional>

namespace pellarino {

namespace {

// The list's bytes, and what the file was when they were read.
std::string ReadStamped(TListFileStamp& stamp)
{
    const std::string path = FindFile(kListFileName);
    stamp = TListFileStamp();
    if (FileIdOf(path, stamp.Device, stamp.Inode)) {
        stamp.Exists = true;
        stamp.Hash = static_cast<std::size_t>(-1); // unreadable: unlike anything read
    }
    std::string bytes = ReadFileBytes(path, kListFileName, kMaxListFileBytes);
    stamp.Hash = std::hash<std::string>()(bytes);
    return bytes;
}

} // namespace

TLines ReadListFile(TListFileStamp* stamp)
{
    TListFileStamp ignored;
    return SplitLines(ReadStamped(stamp ? *stamp : ignored));
}

TListFileStamp ListFileStamp()
{
    TListFileStamp stamp;
    try {
        ReadStamped(stamp);
    } catch (const std::exception&) {
    }
    return stamp;
}

bool ListFileExists()
{
    return EntryTypeOf(FindFile(kListFileName)) != TEntryType::Missing;
}

void WriteListFile(const TLines& lines)
{
    // A list named in another letter case (bilderliste.txt) is the list: it is written, not a second file.
    ReplaceFileSafely(FindFile(kListFileName), JoinLines(lines), kListFileName);
}

} // namespace pellarino
