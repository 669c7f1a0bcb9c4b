// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <unistd.h>

namespace pellarino {

// A file descriptor, closed when it goes out of scope.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Closes the descriptor held, and holds fd instead.
    void Reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd;
};

// Writes all of bytes at the offset, going on after interruptions; false when the file takes no
// more.
bool WriteAll(int fd, const void* bytes, std::size_t size, long long at);
bool WriteAll(int fd, const std::string& bytes, long long at);

// The failure of a file that cannot be opened: "Datei %s kann nicht geöffnet werden".
[[noreturn]] void ThrowCannotOpen(const std::string& shownName);

// Reads a whole regular file, without ever blocking on anything else of the name (a FIFO or a
// device). A file of more than maxBytes (when not negative) is refused before anything is read.
enum class TFileRead { Read, CannotOpen, TooLarge };
TFileRead ReadRegularFile(const std::string& path, std::string& bytes, long long maxBytes = -1);

// The same, failing with "Datei %s kann nicht geöffnet werden" (anything but a readable regular
// file) or "Datei %s ist zu groß", naming the file as shownName.
std::string ReadFileBytes(const std::string& path, const std::string& shownName, long long maxBytes = -1);

// Writes a file that may be lost, a cache's: the bytes go to a temporary file beside it that
// only the user may read, which is then renamed over the file. Not flushed to disk, so it is
// quick. False on any failure, and nothing is left behind.
bool WriteCacheFile(const std::string& path, const std::string& bytes);

// Replaces a file by the given bytes without ever leaving a torn file: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the old
// one. Where the folder may not be written but the file may, the file is rewritten in place and
// its old bytes are put back on a failure. A symbolic link stays a link: the file it points to
// is replaced. On any failure the old file stays as it was.
// Fails with "Datei %s kann nicht erstellt werden" or "Stream-Write-Fehler".
void ReplaceFileSafely(const std::string& path, const std::string& bytes, const std::string& shownName);

// The file a save of `path` writes: `path` with its symbolic links followed.
std::string WriteTarget(const std::string& path);

// The temporary files of a save are hidden and named after the file
// (".Bilderliste.TXT.pellarino-XXXXXX"), so the program knows its own.
std::string TempFilePattern(const std::string& path);

// Removes the temporary files that an interrupted save of `path` left behind: those of its name
// that no save holds. Every save does it first.
void RemoveStaleTempFiles(const std::string& path);

} // namespace pellarino
