// SPDX-License-Identifier: GPL-2.0-or-later
// The parts of reading and safely replacing files that are the same on every system; the
// system's own lie in posix/SafeFile.cpp and windows/SafeFile.cpp.
#include "SafeFile.h"

#include "Errors.h"
#include "FileSystem.h"
#include "SafeFileParts.h"
#include "Text.h"

namespace pellarino {

namespace {

constexpr const char* kTempMarker = ".pellarino-";

// Windows takes '\' between folders as well as '/'.
std::size_t LastSeparator(const std::string& path)
{
    return path.find_last_of(kDriveLetters == TDriveLetters::Kept ? "/\\" : "/");
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const auto slash = LastSeparator(path);
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempFilePattern(const std::string& path)
{
    return FolderOf(path) + "/." + NameOf(path) + kTempMarker + "XXXXXX";
}

bool IsTempFileOf(const std::string& name, const std::string& path)
{
    // Appended piece by piece: GCC 12 takes "." + std::string for an overlapping copy (-Wrestrict).
    std::string prefix = ".";
    prefix += NameOf(path);
    prefix += kTempMarker;
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

void ThrowCannotOpen(const std::string& shownName)
{
    throw EError("EFOpenError", FormatMessage("Datei %s kann nicht geöffnet werden", shownName));
}

void ThrowCannotCreate(const std::string& shownName)
{
    throw EError("EFCreateError", FormatMessage("Datei %s kann nicht erstellt werden", shownName));
}

void ThrowWriteError()
{
    throw EError("EWriteError", "Stream-Write-Fehler");
}

std::string ReadFileBytes(const std::string& path, const std::string& shownName, long long maxBytes)
{
    std::string bytes;
    switch (ReadRegularFile(path, bytes, maxBytes)) {
    case TFileRead::Read:
        break;
    case TFileRead::TooLarge:
        throw EError("EFOpenError", FormatMessage("Datei %s ist zu groß", shownName));
    case TFileRead::CannotOpen:
        ThrowCannotOpen(shownName);
    }
    return bytes;
}

} // namespace pellarino
