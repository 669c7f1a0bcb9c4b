// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "RegFile.h"

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// A settings file as the program writes it: the program's key with these values, each given
// as its data text ("dword:00000005", "hex(4):07,00", "\"5\"").
inline std::string SettingsFile(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = "REGEDIT4\r\n\r\n[" + pellarino::kSettingsKeyPath + "]\r\n";
    for (const auto& [name, data] : values)
        text += "\"" + name + "\"=" + data + "\r\n";
    return text + "\r\n";
}

} // namespace fixtures
