// SPDX-License-Identifier: GPL-2.0-or-later
#include "VersionInfo.h"

#include "Wide.h"

#include <string>
#include <windows.h>

namespace pellarino {

// Reads the two halves of a file's version number from its version resource. The outputs are set
// only on success.
bool ReadFixedFileInfo(const std::string& fileName, std::uint32_t& versionMS, std::uint32_t& versionLS)
{
    const std::wstring name = Wide(fileName);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0)
        return false;
    std::string block(size, '\0');
    if (!::GetFileVersionInfoW(name.c_str(), 0, size, block.data()))
        return false;
    void* value = nullptr;
    UINT length = 0;
    // The root block is the fixed information; value points into block, which must outlive it.
    if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (info->dwSignature != kFixedFileInfoSignature)
        return false;
    // Each half holds two 16-bit numbers: version 1.2 gives 0x00010002 here.
    versionMS = info->dwFileVersionMS;
    versionLS = info->dwFileVersionLS;
    return true;
}

} // namespace pellarino
