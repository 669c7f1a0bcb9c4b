// SPDX-License-Identifier: GPL-2.0-or-later
#include "LoadedLibrary.h"

#include <windows.h>

namespace pellarino {

// libheif is not shipped for Windows: HEIF photos get the message that it is missing.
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
    return FHandle ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(FHandle), name)) : nullptr;
}

} // namespace pellarino
