// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Text.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pellarino {

// Questions to the file system, with paths in UTF-8 as the program keeps them. '/' separates
// folders on every system.

// Whether paths of this system begin with a drive letter.
extern const TDriveLetters kDriveLetters;

enum class TEntryType { Missing, Regular, Folder, Other };

// What the name is, its symbolic links followed.
TEntryType EntryTypeOf(const std::string& path);

// Whether anything has the name, a dangling symbolic link too.
bool EntryExists(const std::string& path);

// The names in a folder ("." and ".." left out), in no particular order; none when the folder
// cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// Which file the name is: its device and its number there. False when there is none.
bool FileIdOf(const std::string& path, unsigned long long& device, unsigned long long& number);

// Makes the folder and its parents as far as they are missing, each one only the user may enter
// (where the system has such rights). True when the folder is there afterwards.
bool MakeFolders(const std::string& path);

// The folder the running program lies in; "." when the system cannot say.
std::string ProgramFolder();

// Up to size bytes at the offset of an open descriptor, its position left where it was; -1 when
// reading fails. Windows has no positioned read that leaves the position alone: there the
// position is put back after the read, so one descriptor is read by one thread at a time (each
// picture load and each decoding opens the file anew).
long long ReadAt(int fd, void* buffer, std::size_t size, long long at);

} // namespace pellarino
