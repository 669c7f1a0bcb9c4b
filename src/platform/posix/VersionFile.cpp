// SPDX-License-Identifier: GPL-2.0-or-later
#include "VersionInfo.h"

#include <fstream>
#include <sys/stat.h>

namespace pellarino {

bool ReadFixedFileInfo(const std::string& fileName, std::uint32_t& versionMS, std::uint32_t& versionLS)
{
    struct stat st {};
    // Executables of interest are small; anything else is not read into memory.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 512LL * 1024 * 1024)
        return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return ParseFixedFileInfo(data, versionMS, versionLS);
}

} // namespace pellarino
