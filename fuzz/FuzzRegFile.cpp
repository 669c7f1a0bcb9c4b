// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file as the program reads it: parsing never fails, and what it writes parses
// back to the same text.
#include "RegFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    auto file = pellarino::TRegFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (auto* key = file.FindKey(pellarino::kSettingsKeyPath)) {
        std::int32_t value = 0;
        for (const char* name : {"IsMusik", "Breite", "Height"})
            (void)pellarino::TRegFile::ReadDword(*key, name, value);
        pellarino::TRegFile::WriteDword(*key, "Breite", 7);
    }
    const std::string written = file.Serialize();
    if (pellarino::TRegFile::Parse(written).Serialize() != written)
        std::abort();
    return 0;
}
