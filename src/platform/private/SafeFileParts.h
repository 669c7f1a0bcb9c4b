// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What both systems' safe saves share (SafeFile.cpp); for posix/SafeFile.cpp and
// windows/SafeFile.cpp only.

#include <string>

namespace pellarino {

// The folder a path lies in ("." for a bare name, "/" for one at the root) and its name.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Whether a folder entry's name is one of TempFilePattern(path)'s.
bool IsTempFileOf(const std::string& name, const std::string& path);

// "Datei %s kann nicht erstellt werden", and "Stream-Write-Fehler".
[[noreturn]] void ThrowCannotCreate(const std::string& shownName);
[[noreturn]] void ThrowWriteError();

} // namespace pellarino
