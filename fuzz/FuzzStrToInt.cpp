// SPDX-License-Identifier: GPL-2.0-or-later
// The board size fields' conversion: never fails, and a decimal number it accepts prints back.
#include "Text.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = pellarino::StrToInt(text);
    if (value && text.find_first_not_of("0123456789") == std::string::npos && !text.empty() && text[0] != '0' &&
        std::to_string(*value) != text)
        std::abort();
    return 0;
}
