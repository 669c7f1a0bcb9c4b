// SPDX-License-Identifier: GPL-2.0-or-later
#include "RegistryStore.h"

#include "UserSettingsStore.h"

namespace pellarino {

// Keeps settings as DWORD values under one key of the current user's registry. OpenKey has to
// succeed before ReadDword or WriteDword, which use FKey as it stands; the destructor closes it.
TRegistryStore::~TRegistryStore()
{
    CloseKey();
}

bool TRegistryStore::OpenKey()
{
    CloseKey();
    DWORD disposition = 0;
    // Creates the key where there is none, so opening it just to read leaves one behind.
    return RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &FKey,
                           &disposition) == ERROR_SUCCESS;
}

TReadResult TRegistryStore::ReadDword(const std::string& name, std::int32_t& value)
{
    DWORD type = 0;
    DWORD size = 0;
    // The size first: a value longer than 4 bytes is told apart from a missing one.
    const LONG query = RegQueryValueExA(FKey, name.c_str(), nullptr, &type, nullptr, &size);
    if (query != ERROR_SUCCESS)
        return TReadResult::Missing;
    if (type != REG_DWORD)
        return TReadResult::NotDword;
    if (size > sizeof(DWORD))
        return TReadResult::TooLong;
    // A REG_DWORD shorter than 4 bytes gets this far too; the bytes it lacks stay 0.
    DWORD data = 0;
    size = sizeof data;
    if (RegQueryValueExA(FKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return TReadResult::Missing;
    // Stored bits are kept, so 0xFFFFFFFF reads as -1, as WriteDword stored it.
    value = static_cast<std::int32_t>(data);
    return TReadResult::Ok;
}

bool TRegistryStore::WriteDword(const std::string& name, std::int32_t value)
{
    const DWORD data = static_cast<DWORD>(value);
    return RegSetValueExA(FKey, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

void TRegistryStore::CloseKey()
{
    if (FKey) {
        RegCloseKey(FKey);
        // Keeps a second call, from OpenKey or the destructor, from closing the handle twice.
        FKey = nullptr;
    }
}

std::unique_ptr<ISettingsStore> OpenUserSettingsStore()
{
    return std::make_unique<TRegistryStore>();
}

} // namespace pellarino
