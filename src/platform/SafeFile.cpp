// SPDX-License-Identifier: GPL-2.0-or-later
#include "SafeFile.h"

#include "Errors.h"
#include "Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

namespace {

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release()
    {
        int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

} // namespace

void ThrowCannotOpen(const std::string& shownName)
{
    throw EError("EFOpenError", FormatMessage("Datei %s kann nicht geöffnet werden", shownName));
}

std::string ReadFileBytes(const std::string& path, const std::string& shownName)
{
    // Non-blocking, so that a FIFO of that name cannot hold the game up.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowCannotOpen(shownName);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        ThrowCannotOpen(shownName);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowCannotOpen(shownName);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void ReplaceFileSafely(const std::string& path, const std::string& bytes, const std::string& shownName)
{
    auto cannotCreate = [&] {
        throw EError("EFCreateError", FormatMessage("Datei %s kann nicht erstellt werden", shownName));
    };

    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // A write-protected list stays write-protected: renaming over it would ignore the protection.
    if (exists && (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0))
        cannotCreate();

    std::string temp = path + ".XXXXXX";
    TFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        cannotCreate();

    auto writeFailed = [&] {
        ::unlink(temp.c_str());
        throw EError("EWriteError", "Stream-Write-Fehler");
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

    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            writeFailed();
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        writeFailed();
    if (::close(fd.Release()) != 0)
        writeFailed();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        cannotCreate();
    }
}

} // namespace pellarino
