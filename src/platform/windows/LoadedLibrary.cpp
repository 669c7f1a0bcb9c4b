// SPDX-License-Identifier: GPL-2.0-or-later
#include "LoadedLibrary.h"

#include <iterator>
#include <windows.h>
#include <psapi.h>

namespace pellarino {

// libheif beside the program, with dav1d for AVIF photos (HEIC goes through Windows' own codecs).
const char* const kHeifLibrary = "libheif.dll";
const char* const kMixerLibrary = "SDL2_mixer.dll";

// Looked up in the program's own folder and the system's only, never in the current folder,
// which is the game folder and holds what parents put there.
TLoadedLibrary::TLoadedLibrary(const char* name)
    : FHandle(::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
{
}

void* TLoadedLibrary::Symbol(const char* name) const
{
    if (!FHandle)
        return nullptr;
    if (const FARPROC own = ::GetProcAddress(static_cast<HMODULE>(FHandle), name))
        return reinterpret_cast<void*>(own);
    // A DLL exports only its own functions; those of the libraries it depends on (SDL2_mixer's
    // SDL2) are in the modules loaded with it.
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!::K32EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &bytes))
        return nullptr;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < std::size(modules); ++i)
        if (const FARPROC found = ::GetProcAddress(modules[i], name))
            return reinterpret_cast<void*>(found);
    return nullptr;
}

} // namespace pellarino
