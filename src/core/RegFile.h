// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace pellarino {

// A registry export in the REGEDIT4 text format: keys in brackets, then their values as
// "Name"=data. Values are kept as their data text, so values of every type survive a rewrite.
class TRegFile {
public:
    struct TValue {
        std::string Name;
        std::string Data; // the text after '=', e.g. dword:0000000a or "5" or hex(b):...
    };
    struct TKey {
        std::string Name;
        std::vector<TValue> Values;
    };

    static TRegFile Parse(std::string_view text);
    std::string Serialize() const;

    // Key and value names compare without regard to ASCII letter case, as in the registry.
    TKey* FindKey(std::string_view name);
    TKey& AddKey(std::string_view name);

    // The value of that name (names are unique within a key: a file read in keeps the last).
    static const TValue* FindValue(const TKey& key, std::string_view name);
    static TReadResult ReadDword(const TKey& key, std::string_view name, std::int32_t& value);
    static void WriteDword(TKey& key, std::string_view name, std::int32_t value);

private:
    std::vector<TKey> FKeys;
};

// The settings key as a REGEDIT4 file names it: with its hive.
inline const std::string kSettingsKeyPath = std::string("HKEY_CURRENT_USER\\") + kSettingsKey;

} // namespace pellarino
