// SPDX-License-Identifier: GPL-2.0-or-later
#include "SafeFile.h"

#include "Errors.h"
#include "Text.h"
#include "Wide.h"

#include <io.h>
#include <random>
#include <windows.h>
// windows.h names a macro after its own FormatMessage; the program's is meant here.
#undef FormatMessage

namespace pellarino {

namespace {

constexpr const char* kTempMarker = ".pellarino-";

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void ThrowWriteError()
{
    throw EError("EWriteError", "Stream-Write-Fehler");
}

[[noreturn]] void ThrowCannotCreate(const std::string& shownName)
{
    throw EError("EFCreateError", FormatMessage("Datei %s kann nicht erstellt werden", shownName));
}

// A handle, closed when it goes out of scope.
class THandle {
public:
    explicit THandle(HANDLE handle) : FHandle(handle) {}
    ~THandle() { Close(); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle)
    {
        Close();
        FHandle = handle;
    }
    bool Close()
    {
        const bool closed = !Valid() || ::CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE FHandle;
};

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

void ThrowCannotOpen(const std::string& shownName)
{
    throw EError("EFOpenError", FormatMessage("Datei %s kann nicht geöffnet werden", shownName));
}

std::string ReadFileBytes(const std::string& path, const std::string& shownName, long long maxBytes)
{
    // Only files on a disk: a pipe or device of the name is refused.
    THandle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || ::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size))
        ThrowCannotOpen(shownName);
    if (maxBytes >= 0 && size.QuadPart > maxBytes)
        throw EError("EFOpenError", FormatMessage("Datei %s ist zu groß", shownName));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr))
            ThrowCannotOpen(shownName);
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

std::string WriteTarget(const std::string& path)
{
    // Links are rare on Windows and need rights to make; the name is the file.
    return path;
}

std::string TempFilePattern(const std::string& path)
{
    return FolderOf(path) + "/." + NameOf(path) + kTempMarker + "XXXXXX";
}

void RemoveStaleTempFiles(const std::string& path, std::time_t now)
{
    const std::string folder = FolderOf(path);
    std::string prefix = ".";
    prefix += NameOf(path);
    prefix += kTempMarker;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(Wide(folder + "/" + prefix + "??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Utf8(found.cFileName);
        if (name.size() != prefix.size() + 6 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const long long written = static_cast<long long>(
            ((static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime) /
            10000000ULL) - 11644473600LL;
        // A save in progress holds its temporary file open without sharing it: that one cannot
        // be deleted, only an abandoned one.
        if (now - written >= 60)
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

    RemoveStaleTempFiles(target, std::time(nullptr));
    std::string temp = TempFilePattern(target);
    std::random_device random;
    const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    THandle file(INVALID_HANDLE_VALUE);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        for (std::size_t i = temp.size() - 6; i < temp.size(); ++i)
            temp[i] = letters[random() % 36];
        // Not shared while it is written, so no other save takes it for abandoned.
        file.Reset(::CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        error = file.Valid() ? ERROR_SUCCESS : ::GetLastError();
    }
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

} // namespace pellarino
