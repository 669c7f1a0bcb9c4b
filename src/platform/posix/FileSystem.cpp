// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

// Answers questions about files and folders with direct POSIX calls and reports failure through
// return values: a missing entry, an empty list or false. Type and identity are taken after
// following symbolic links, while the plain existence test looks at the link itself. Making
// folders relies on the type test both before and after its work.
const TDriveLetters kDriveLetters = TDriveLetters::Dropped;

TEntryType EntryTypeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return TEntryType::Missing;
    return S_ISREG(st.st_mode) ? TEntryType::Regular : S_ISDIR(st.st_mode) ? TEntryType::Folder : TEntryType::Other;
}

// A dangling link counts as existing here, though EntryTypeOf calls it Missing.
bool EntryExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool MakeFolders(const std::string& path)
{
    // Most calls find it there (a thumbnail is written for every photo decoded whole): one look.
    if (EntryTypeOf(path) == TEntryType::Folder)
        return true;
    // Starts at 1 to step over a leading slash: "/a/b" makes "/a" and then "/a/b".
    for (std::size_t pos = 1; pos != std::string::npos && pos < path.size();) {
        pos = path.find('/', pos);
        const std::string part = pos == std::string::npos ? path : path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos != std::string::npos)
            ++pos;
    }
    // EEXIST is also what a plain file of that name gives, so the last word is whether a folder
    // stands there now.
    return EntryTypeOf(path) == TEntryType::Folder;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

bool FileIdOf(const std::string& path, unsigned long long& device, unsigned long long& number)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    device = st.st_dev;
    number = st.st_ino;
    return true;
}

std::string ProgramFolder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// Tries again only when a signal interrupted the read. The result may be shorter than size, 0 at
// the end of the file, or -1 on failure.
long long ReadAt(int fd, void* buffer, std::size_t size, long long at)
{
    for (;;) {
        const auto n = ::pread(fd, buffer, size, static_cast<off_t>(at));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace pellarino
