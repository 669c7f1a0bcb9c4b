// SPDX-License-Identifier: GPL-2.0-or-later
// Where the converter lies and which kind it is asked to convert; starting it is the system's
// (posix/MetafileRunner.cpp, windows/MetafileRunner.cpp).
#include "MetafileConverter.h"

#include "FileSystem.h"

#include <mutex>

namespace pellarino {

namespace {

std::mutex gPathMutex;
std::string gPath; // under gPathMutex; empty: beside the running program

} // namespace

void SetMetafileConverterPath(std::string path)
{
    std::lock_guard lock(gPathMutex);
    gPath = std::move(path);
}

TConvertResult ConvertEmf(const std::string& emf, int timeoutMs, std::string& drawing, const std::atomic<bool>* cancel)
{
    return RunMetafileConverter("emf", emf, timeoutMs, drawing, cancel);
}

TConvertResult ConvertWmf(const std::string& wmf, int timeoutMs, std::string& drawing, const std::atomic<bool>* cancel)
{
    return RunMetafileConverter("wmf", wmf, timeoutMs, drawing, cancel);
}

std::string MetafileConverterPath()
{
    std::lock_guard lock(gPathMutex);
    // Found as the launcher finds the game: relative to the running program, so an installed
    // tree can be moved.
    if (gPath.empty())
        gPath = ProgramFolder() + "/" + kMetafileConverterName;
    return gPath;
}

} // namespace pellarino
