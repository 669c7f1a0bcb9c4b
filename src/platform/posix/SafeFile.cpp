// SPDX-License-Identifier: GPL-2.0-or-later
#include "SafeFile.h"

#include "SafeFileParts.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

bool WriteAll(int fd, const void* bytes, std::size_t size, long long at)
{
    const auto* from = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::pwrite(fd, from + done, size - done, static_cast<off_t>(at + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes, long long at)
{
    return WriteAll(fd, bytes.data(), bytes.size(), at);
}

TFileRead ReadRegularFile(const std::string& path, std::string& bytes, long long maxBytes)
{
    // O_NONBLOCK: a FIFO of that name cannot hold the game up.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return TFileRead::CannotOpen;
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return TFileRead::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TFileRead::CannotOpen;
        if (n == 0)
            return TFileRead::Read;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string WriteTarget(const std::string& path)
{
    // Follow symbolic links to the file itself (a dotfile manager's link, a shared family
    // folder), so a save replaces the file and the link stays a link. A dangling link names the
    // file to create.
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[4096];
        const auto n = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer)
            break;
        const std::string link(buffer, static_cast<std::size_t>(n));
        const auto slash = target.rfind('/');
        target = link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return target;
}

namespace {

// Where the folder may not be written but the file may (a list shared by a parent), the file
// is rewritten in place. Its old bytes are held, the space for the new ones is reserved before
// anything is written, and on any failure the old bytes are put back.
void RewriteInPlace(const std::string& path, const std::string& bytes, const std::string& shownName)
{
    const std::string old = ReadFileBytes(path, shownName);
    TFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowCannotCreate(shownName);
    if (bytes.size() > old.size()) {
        const int reserved = ::posix_fallocate(fd.Get(), 0, static_cast<off_t>(bytes.size()));
        // File systems without fallocate go on; the restore below still holds.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
            ThrowWriteError();
    }
    if (WriteAll(fd.Get(), bytes, 0) && ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 &&
        ::fsync(fd.Get()) == 0)
        return;
    // Putting the old bytes back is all that can be tried; the failure is reported either way.
    WriteAll(fd.Get(), old, 0);
    [[maybe_unused]] const int truncated = ::ftruncate(fd.Get(), static_cast<off_t>(old.size()));
    ::fsync(fd.Get());
    ThrowWriteError();
}

} // namespace

void RemoveStaleTempFiles(const std::string& path)
{
    DIR* folder = ::opendir(FolderOf(path).c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!IsTempFileOf(name, path))
            continue;
        const std::string stale = FolderOf(path) + "/" + name;
        // A save in progress holds a lock on its temporary file; only an abandoned one is free,
        // whatever its age (one a killed save left a moment ago too).
        TFd fd(::open(stale.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
    }
    ::closedir(folder);
}

void ReplaceFileSafely(const std::string& path, const std::string& bytes, const std::string& shownName)
{
    auto cannotCreate = [&] { ThrowCannotCreate(shownName); };

    const std::string target = WriteTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A write-protected list stays write-protected: renaming over it would ignore the protection.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        cannotCreate();

    RemoveStaleTempFiles(target);
    std::string temp;
    TFd fd;
    for (int attempt = 0; attempt < 10 && fd.Get() < 0; ++attempt) {
        temp = TempFilePattern(target);
        fd.Reset(::mkostemp(temp.data(), O_CLOEXEC));
        if (fd.Get() < 0) {
            if (exists && (errno == EACCES || errno == EPERM))
                return RewriteInPlace(target, bytes, shownName);
            cannotCreate();
        }
        // Held while writing, so that a save of another copy of the program leaves this file
        // alone. Another save may have taken it for abandoned before the lock was held: then
        // it is gone from the folder, and a new one is made.
        struct stat st {};
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &st) != 0 || st.st_nlink == 0)
            fd.Reset();
    }
    if (fd.Get() < 0)
        cannotCreate();

    auto writeFailed = [&] {
        ::unlink(temp.c_str());
        ThrowWriteError();
    };

    // Keep the old file's permissions; a new file gets the usual ones.
    mode_t mode = 0666;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(fd.Get(), mode);

    if (!WriteAll(fd.Get(), bytes, 0) || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0)
        writeFailed();
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        cannotCreate();
    }
    // The rename is the folder's change: synced too, so a power cut after the save keeps the new
    // file. The file is replaced either way; a failure here changes nothing that can be reported.
    if (TFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder.Get() >= 0)
        ::fsync(folder.Get());
}

bool WriteCacheFile(const std::string& path, const std::string& bytes)
{
    std::string temp = TempFilePattern(path);
    TFd fd(::mkostemp(temp.data(), O_CLOEXEC)); // only the user may read it
    if (fd.Get() < 0)
        return false;
    if (!WriteAll(fd.Get(), bytes, 0) || ::close(fd.Release()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace pellarino
