// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace pellarino {

// Windows takes names in UTF-16; the program keeps them in UTF-8.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

} // namespace pellarino
