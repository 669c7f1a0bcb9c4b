// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFile.h"

#include "PictureFailure.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace pellarino {

namespace {

// Opens a picture once and serves every read from that one descriptor, so the bytes come from the
// file whose metadata was taken at the open, even if the path is replaced later. Partial and whole
// reads use explicit offsets and leave the stream's position alone.
template <typename TNumber>
void AppendNumber(std::string& out, char separator, TNumber value)
{
    // A 64-bit number takes at most 20 characters, so to_chars has room and its error needs no
    // check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += separator;
    out.append(digits, end);
}

} // namespace

TPictureFile::TPictureFile(const std::string& path, const std::string& shownName)
    : FPath(path), FShownName(shownName), FFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    if (FFd >= 0 && ::fstat(FFd, &FStat) == 0 && S_ISREG(FStat.st_mode))
        return;
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    if (FFd >= 0)
        ::close(FFd);
    throw EPictureFailure(TPictureFailure::CannotOpen(shownName));
}

TPictureFile::~TPictureFile()
{
    // Once made, the stream owns the descriptor, and fclose closes both.
    if (FStream)
        std::fclose(FStream);
    else
        ::close(FFd);
}

std::FILE* TPictureFile::Stream()
{
    if (!FStream) {
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
        FStream = ::fdopen(FFd, "rb");
        if (!FStream)
            throw EPictureFailure(TPictureFailure::CannotOpen(FShownName));
    }
    return FStream;
}

std::size_t TPictureFile::ReadStart(unsigned char* buffer, std::size_t size) const
{
    const auto n = ::pread(FFd, buffer, size, 0);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::string TPictureFile::ReadAll()
{
    std::string bytes;
    // The size is only a hint: reading goes on until end of file, so growth since the open is
    // included.
    bytes.reserve(static_cast<std::size_t>(Size()));
    char buffer[65536];
    for (off_t at = 0;;) {
        const auto n = ::pread(FFd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EPictureFailure(TPictureFailure::CannotOpen(FShownName));
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// A 2048-byte file gives something like "/a/b.jpg|2048|1700000000.5|77"; the inode tells apart a
// replacement of equal size and time.
std::string TPictureFile::Identity() const
{
    std::string identity;
    identity.reserve(FPath.size() + 64);
    identity.append(FPath);
    AppendNumber(identity, '|', FStat.st_size);
    AppendNumber(identity, '|', FStat.st_mtim.tv_sec);
    AppendNumber(identity, '.', FStat.st_mtim.tv_nsec);
    AppendNumber(identity, '|', FStat.st_ino);
    return identity;
}

std::string AbsolutePicturePath(const std::string& localPath)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(localPath, error);
    return error ? localPath : absolute.string();
}

} // namespace pellarino
