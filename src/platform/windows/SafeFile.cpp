// SPDX-License-Identifier: GPL-2.0-or-later
#include "SafeFile.h"

#include "Handle.h"
#include "SafeFileParts.h"
#include "Wide.h"

#include <io.h>
#include <random>
#include <windows.h>

namespace pellarino {

namespace {

// A new temporary file of TempFilePattern(path)'s, not shared while it is written, so that no
// other save takes it for abandoned. Gives its name, or the system's error when none was made.
HANDLE CreateTempFile(const std::string& path, std::string& temp, DWORD& error)
{
    std::random_device random;
    const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    temp = TempFilePattern(path);
    error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        for (std::size_t i = temp.size() - 6; i < temp.size(); ++i)
            temp[i] = letters[random() % 36];
        const HANDLE file = ::CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = ::GetLastError();
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteWhole(HANDLE file, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left), &written,
                         nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

// Where the folder may not be written but the file may, the file is rewritten in place; on any
// failure its old bytes are put back.
void RewriteInPlace(const std::string& path, const std::string& bytes, const std::string& shownName)
{
    const std::string old = ReadFileBytes(path, shownName);
    THandle file(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        ThrowCannotCreate(shownName);
    const auto writeFrom = [&file](const std::string& what) {
        return ::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == 0 && WriteWhole(file.Get(), what) &&
               ::SetEndOfFile(file.Get()) && ::FlushFileBuffers(file.Get());
    };
    if (writeFrom(bytes))
        return;
    writeFrom(old);
    ThrowWriteError();
}

} // namespace

bool WriteAll(int fd, const std::string& bytes, long long at)
{
    return ::_lseeki64(fd, at, SEEK_SET) == at &&
           WriteWhole(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), bytes);
}

bool WriteAll(int fd, const void* bytes, std::size_t size, long long at)
{
    return WriteAll(fd, std::string(static_cast<const char*>(bytes), size), at);
}

TFileRead ReadRegularFile(const std::string& path, std::string& bytes, long long maxBytes)
{
    // Only files on a disk: a pipe or device of the name is refused.
    THandle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || ::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size))
        return TFileRead::CannotOpen;
    if (maxBytes >= 0 && size.QuadPart > maxBytes)
        return TFileRead::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr))
            return TFileRead::CannotOpen;
        if (got == 0)
            return TFileRead::Read;
        bytes.append(buffer, got);
    }
}

std::string WriteTarget(const std::string& path)
{
    // Links are rare on Windows and need rights to make; the name is the file.
    return path;
}

void RemoveStaleTempFiles(const std::string& path)
{
    const std::string folder = FolderOf(path);
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(Wide(folder + "/." + NameOf(path) + ".pellarino-??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Utf8(found.cFileName);
        if (!IsTempFileOf(name, path) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // A save in progress holds its temporary file open without sharing it from the moment
        // it is made: that one cannot be deleted, only an abandoned one, whatever its age.
        ::DeleteFileW(Wide(folder + "/" + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void ReplaceFileSafely(const std::string& path, const std::string& bytes, const std::string& shownName)
{
    const std::string target = WriteTarget(path);
    const std::wstring wideTarget = Wide(target);
    const DWORD attributes = ::GetFileAttributesW(wideTarget.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A write-protected list stays write-protected: replacing it would ignore the protection.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
        ThrowCannotCreate(shownName);

    RemoveStaleTempFiles(target);
    std::string temp;
    DWORD error = ERROR_SUCCESS;
    THandle file(CreateTempFile(target, temp, error));
    if (!file.Valid()) {
        if (exists && error == ERROR_ACCESS_DENIED)
            return RewriteInPlace(target, bytes, shownName);
        ThrowCannotCreate(shownName);
    }
    const std::wstring wideTemp = Wide(temp);
    if (!WriteWhole(file.Get(), bytes) || !::FlushFileBuffers(file.Get()) || !file.Close()) {
        ::DeleteFileW(wideTemp.c_str());
        ThrowWriteError();
    }
    if (!::MoveFileExW(wideTemp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(wideTemp.c_str());
        ThrowCannotCreate(shownName);
    }
}

bool WriteCacheFile(const std::string& path, const std::string& bytes)
{
    std::string temp;
    DWORD error = ERROR_SUCCESS;
    THandle file(CreateTempFile(path, temp, error));
    if (!file.Valid())
        return false;
    const std::wstring wideTemp = Wide(temp);
    if (!WriteWhole(file.Get(), bytes) || !file.Close() ||
        !::MoveFileExW(wideTemp.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileW(wideTemp.c_str());
        return false;
    }
    return true;
}

} // namespace pellarino
