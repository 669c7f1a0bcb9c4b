// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileSystem.h"

#include "Wide.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace pellarino {

// Answers questions about files and folders through the wide Windows calls. Paths come in as UTF-8
// and go through Wide, and the names the system gives go back through Utf8. Failures are told by
// the return value, and nothing is remembered between calls.
const TDriveLetters kDriveLetters = TDriveLetters::Kept;

std::wstring Wide(const std::string& utf8)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty())
        return {};
    // The first call only measures. As the length is given, no terminator is counted: the two
    // bytes of "ü" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    // An unpaired surrogate, which a Windows file name may hold, becomes U+FFFD, so such a name
    // does not convert back to itself.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

TEntryType EntryTypeOf(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TEntryType::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TEntryType::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? TEntryType::Other : TEntryType::Regular;
}

bool EntryExists(const std::string& path)
{
    // Any failure counts as not there, a refused access too.
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolders(const std::string& path)
{
    // A folder below the user's profile is the user's by its inherited rights.
    if (EntryTypeOf(path) == TEntryType::Folder)
        return true;
    // Makes the folders from the top down: "C:/a/b" gives the parts "C:", passed over, then
    // "C:/a", and at npos the whole path.
    for (std::size_t pos = path.find_first_of("/\\", 0); ; pos = path.find_first_of("/\\", pos + 1)) {
        const std::string part = pos == std::string::npos ? path : path.substr(0, pos);
        // A drive ("C:") or the root exists; a folder that exists is passed over, as a protected
        // one (C:\\Users) refuses even the attempt to make it.
        if (!part.empty() && part.back() != ':' && EntryTypeOf(part) != TEntryType::Folder &&
            !::CreateDirectoryW(Wide(part).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (pos == std::string::npos)
            break;
    }
    // ERROR_ALREADY_EXISTS also comes when a file has the name, so only this last look decides.
    return EntryTypeOf(path) == TEntryType::Folder;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(Wide((folder.empty() ? std::string(".") : folder) + "/*").c_str(),
                                             FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    // A folder that cannot be listed gives the same empty list as one without entries.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

bool FileIdOf(const std::string& path, unsigned long long& device, unsigned long long& number)
{
    // Access 0 is enough to ask for the file's identity, and FILE_FLAG_BACKUP_SEMANTICS is what
    // lets CreateFileW open a folder.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!ok)
        return false;
    device = info.dwVolumeSerialNumber;
    // The index comes in two halves: high 1 and low 2 give 0x100000002.
    number = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

std::string ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return ".";
        // A name that was cut short returns the full buffer size, so only a smaller n is a whole
        // name. Otherwise the buffer doubles, from 260 to 520 and on.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // "C:\Games\p.exe" becomes "C:/Games", without a slash at the end.
    std::string folder = Utf8(path.substr(0, path.find_last_of(L"\\/")));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

long long ReadAt(int fd, void* buffer, std::size_t size, long long at)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(at) >> 32);
    // ReadFile moves the file position of a synchronous handle even when given an offset, so the
    // position is noted here and put back after the read.
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return -1;
    DWORD got = 0;
    // One call reads at most 1 GiB, so a larger request comes back short.
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    const bool read = ::ReadFile(file, buffer, wanted, &got, &where);
    // Taken before SetFilePointerEx, which may overwrite it.
    const DWORD error = ::GetLastError();
    ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    // With an offset given, a read starting at or past the end fails with ERROR_HANDLE_EOF;
    // callers get 0 for it.
    if (!read)
        return error == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

} // namespace pellarino
