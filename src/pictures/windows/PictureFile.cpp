// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFile.h"

#include "PictureFailure.h"
#include "Wide.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pellarino {

namespace {

// 100-nanosecond steps from 1601 to 1970.
constexpr long long kUnixEpoch = 116444736000000000LL;

} // namespace

// Shares reading, writing and deleting, so holding the picture open does not keep other programs
// from changing, renaming or removing it.
TPictureFile::TPictureFile(const std::string& path, const std::string& shownName) : FPath(path), FShownName(shownName)
{
    // Only files on a disk: a pipe or device of the name is refused.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (file != INVALID_HANDLE_VALUE && ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // On success the descriptor owns the handle, and closing the descriptor closes both. On
        // failure the handle is still ours and is closed below before the throw.
        FFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
        if (FFd >= 0) {
            FSize = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
            const long long written =
                static_cast<long long>((static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                       info.ftLastWriteTime.dwLowDateTime) - kUnixEpoch;
            // There are 10,000,000 steps in a second: 15,000,000 steps after 1970 give 1 second
            // here, and the remaining 5,000,000 give 500,000,000 nanoseconds.
            FModified = written / 10000000;
            FModifiedNs = written % 10000000 * 100;
            FNumber = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
            return;
        }
    }
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    throw EPictureFailure(TPictureFailure::CannotOpen(shownName));
}

TPictureFile::~TPictureFile()
{
    // The stream owns the descriptor once it exists, so closing both would close the descriptor
    // twice.
    if (FStream)
        std::fclose(FStream);
    else
        ::_close(FFd);
}

std::FILE* TPictureFile::Stream()
{
    if (!FStream) {
        FStream = ::_fdopen(FFd, "rb");
        if (!FStream)
            throw EPictureFailure(TPictureFailure::CannotOpen(FShownName));
    }
    return FStream;
}

std::string AbsolutePicturePath(const std::string& localPath)
{
    const std::wstring local = Wide(localPath);
    // Asked with no buffer, the call returns the length including the final null; the second call
    // returns it without. For C:\a that is 5, then 4.
    const DWORD size = ::GetFullPathNameW(local.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return localPath;
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(local.c_str(), size, full.data(), nullptr);
    // A result that no longer fits, as after a change of the current directory between the calls,
    // falls back to the path as given.
    if (written == 0 || written >= size)
        return localPath;
    full.resize(written);
    std::string absolute = Utf8(full);
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    return absolute;
}

} // namespace pellarino
