// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFile.h"

#include "PictureFailure.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

// Opens a picture by its path and keeps one descriptor for the object's life, so the size, time
// and inode number that fstat gives belong to the very file read later. Whatever is no regular
// file, or does not open, ends in EPictureFailure. Stream() wraps the same descriptor on first
// use, and from then on closing the stream closes both.
TPictureFile::TPictureFile(const std::string& path, const std::string& shownName)
    : FPath(path), FShownName(shownName), FFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    struct stat st {};
    // O_NONBLOCK lets the open return at once for a FIFO without a writer, which is then refused
    // here.
    if (FFd >= 0 && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode)) {
        FSize = st.st_size;
        FModified = st.st_mtim.tv_sec;
        FModifiedNs = st.st_mtim.tv_nsec;
        FNumber = st.st_ino;
        return;
    }
    if (FFd >= 0)
        ::close(FFd);
    throw EPictureFailure(TPictureFailure::CannotOpen(shownName));
}

TPictureFile::~TPictureFile()
{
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

std::string AbsolutePicturePath(const std::string& localPath)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(localPath, error);
    return error ? localPath : absolute.string();
}

} // namespace pellarino
