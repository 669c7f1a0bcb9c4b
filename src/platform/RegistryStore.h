// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Settings.h"

#include <windows.h>

namespace pellarino {

// The settings store on Windows: the real registry under HKEY_CURRENT_USER.
class TRegistryStore final : public ISettingsStore {
public:
    ~TRegistryStore() override;
    bool OpenKey() override;
    TReadResult ReadDword(const std::string& name, std::int32_t& value) override;
    bool WriteDword(const std::string& name, std::int32_t value) override;
    void CloseKey() override;

private:
    HKEY FKey = nullptr;
};

} // namespace pellarino
