// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "RegFile.h"
#include "Settings.h"

#include <string>

namespace pellarino {

// The settings store on POSIX hosts: a REGEDIT4 file holding the program's key. The file is
// read when the key is opened and replaced safely when the key is closed after a write.
class TRegFileStore final : public ISettingsStore {
public:
    explicit TRegFileStore(std::string path);

    // $XDG_CONFIG_HOME/Arvelstad/Pellarino.reg, or ~/.config/Arvelstad/Pellarino.reg; empty
    // without a home folder, and then nothing is stored.
    static std::string DefaultPath();

    bool OpenKey() override;
    TReadResult ReadDword(const std::string& name, std::int32_t& value) override;
    bool WriteDword(const std::string& name, std::int32_t value) override;
    void CloseKey() override;

    const std::string& Path() const { return FPath; }

private:
    bool Flush();

    std::string FPath;
    TRegFile FFile;
    bool FOpen = false;
    bool FDirty = false;
    // The file was too large to read: the first write moves it to "<name>.bak".
    bool FKeepAsBackup = false;
};

} // namespace pellarino
