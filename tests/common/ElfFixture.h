// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "VersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fixtures {

// Writes an integer of `bytes` bytes at `at`, little- or big-endian, growing the text as needed.
void Put(std::string& out, std::size_t at, std::uint64_t value, int bytes, bool big);

// An ELF file with a null section, the version section holding the fixed file information
// (file version ms/ls) and the section name table.
std::string Elf(std::uint32_t ms, std::uint32_t ls, bool is64 = true, bool big = false,
                std::uint32_t signature = pellarino::kFixedFileInfoSignature);

} // namespace fixtures
