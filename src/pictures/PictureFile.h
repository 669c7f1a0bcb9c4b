// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace pellarino {

// A picture file opened for reading. Only regular files open, and opening never blocks, so a
// FIFO or device of the name is refused rather than waited for. Fails with EPictureFailure
// (Unreadable), naming the file as shownName.
class TPictureFile {
public:
    TPictureFile(const std::string& path, const std::string& shownName);
    ~TPictureFile();
    TPictureFile(const TPictureFile&) = delete;
    TPictureFile& operator=(const TPictureFile&) = delete;

    // A stream over the file, made when first asked for.
    std::FILE* Stream();
    int Fd() const { return FFd; }
    long long Size() const { return FSize; }
    // The modification time in whole seconds.
    long long Modified() const { return FModified; }
    // Up to size bytes from the start of the file.
    std::size_t ReadStart(unsigned char* buffer, std::size_t size) const;
    // The whole file, which the caller has checked is not too large.
    std::string ReadAll();
    // The file as it is now: its path, size, modification time and number on its device.
    std::string Identity() const;

private:
    std::string FPath;
    std::string FShownName;
    // What the file was when it was opened.
    long long FSize = 0;
    long long FModified = 0;
    long long FModifiedNs = 0;
    unsigned long long FNumber = 0;
    int FFd = -1;
    std::FILE* FStream = nullptr;
};

// The path a stored list path names, made absolute against the current folder now: a picture
// keeps it, so a change of folder later (the open-picture dialog's) cannot change its file.
std::string AbsolutePicturePath(const std::string& localPath);

} // namespace pellarino
