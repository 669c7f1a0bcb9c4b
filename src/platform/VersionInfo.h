// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellarino {

// The fixed file information of an executable, as the version resource holds it.
struct TFixedFileInfo {
    std::uint32_t Signature;      // 0xFEEF04BD
    std::uint32_t StrucVersion;
    std::uint32_t FileVersionMS;  // major << 16 | minor
    std::uint32_t FileVersionLS;  // release << 16 | build
    std::uint32_t ProductVersionMS;
    std::uint32_t ProductVersionLS;
    std::uint32_t FileFlagsMask;
    std::uint32_t FileFlags;
    std::uint32_t FileOS;
    std::uint32_t FileType;
    std::uint32_t FileSubtype;
    std::uint32_t FileDateMS;
    std::uint32_t FileDateLS;
};

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
// The ELF section in which the build puts the program's fixed file information.
inline constexpr const char* kVersionSection = ".fixed_file_info";

// Reads an executable's fixed file information: on Windows from its VERSIONINFO resource,
// elsewhere out of its ELF version section. Any malformed, truncated or foreign file gives false.
bool ReadFixedFileInfo(const std::string& fileName, std::uint32_t& versionMS, std::uint32_t& versionLS);
// The fixed file information in the version section of an ELF image.
bool ParseFixedFileInfo(std::string_view elf, std::uint32_t& versionMS, std::uint32_t& versionLS);

// The four numbers of an executable's file version; written only when the result is true.
bool ReadVersionNumbers(const std::string& fileName, int& major, int& minor, int& release, int& build);

} // namespace pellarino
