// SPDX-License-Identifier: GPL-2.0-or-later
#include "RegFileStore.h"

#include "FileSystem.h"
#include "Limits.h"
#include "SafeFile.h"
#include "UserSettingsStore.h"
#include "XdgFolders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pellarino {

TRegFileStore::TRegFileStore(std::string path) : FPath(std::move(path)) {}

std::string TRegFileStore::DefaultPath()
{
    // Without a home folder nothing is stored, rather than a file below the current folder.
    const std::string base = UserConfigFolder();
    return base.empty() ? std::string() : base + "/Arvelstad/Pellarino.reg";
}

bool TRegFileStore::OpenKey()
{
    FOpen = false;
    FDirty = false;
    if (FPath.empty())
        return false;
    const auto slash = FPath.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(FPath.substr(0, slash)))
        return false;

    struct stat st {};
    FKeepAsBackup = false;
    const bool exists = ::stat(FPath.c_str(), &st) == 0;
    if (exists && st.st_size > kMaxSettingsFileBytes) {
        // Far too large to be ours: read as corrupt (the defaults apply), and kept beside the new
        // file when that is written.
        FFile = TRegFile();
        FKeepAsBackup = true;
    } else if (exists) {
        // A file that exists but cannot be read is left alone rather than overwritten.
        try {
            FFile = TRegFile::Parse(ReadFileBytes(FPath, FPath));
        } catch (const std::exception&) {
            return false;
        }
    } else {
        FFile = TRegFile();
    }
    if (!FFile.FindKey(kSettingsKeyPath)) {
        FFile.AddKey(kSettingsKeyPath);
        if (!Flush())
            return false;
    }
    FOpen = true;
    return true;
}

TReadResult TRegFileStore::ReadDword(const std::string& name, std::int32_t& value)
{
    const auto* key = FOpen ? FFile.FindKey(kSettingsKeyPath) : nullptr;
    return key ? TRegFile::ReadDword(*key, name, value) : TReadResult::Missing;
}

bool TRegFileStore::WriteDword(const std::string& name, std::int32_t value)
{
    auto* key = FOpen ? FFile.FindKey(kSettingsKeyPath) : nullptr;
    if (!key)
        return false;
    TRegFile::WriteDword(*key, name, value);
    FDirty = true;
    return true;
}

void TRegFileStore::CloseKey()
{
    if (FOpen && FDirty)
        Flush();
    FOpen = false;
    FDirty = false;
}

bool TRegFileStore::Flush()
{
    if (FKeepAsBackup) {
        const std::string target = WriteTarget(FPath);
        if (::rename(target.c_str(), (target + ".bak").c_str()) != 0)
            return false;
        FKeepAsBackup = false;
    }
    try {
        ReplaceFileSafely(FPath, FFile.Serialize(), FPath);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<ISettingsStore> OpenUserSettingsStore()
{
    return std::make_unique<TRegFileStore>(TRegFileStore::DefaultPath());
}

} // namespace pellarino
