// SPDX-License-Identifier: GPL-2.0-or-later
#include "LoadedLibrary.h"

#include <dlfcn.h>

namespace pellarino {

// Loads a shared library at run time and looks up its symbols; when loading failed, every lookup
// gives null.
const char* const kHeifLibrary = "libheif.so.1";
const char* const kMixerLibrary = "libSDL2_mixer-2.0.so.0";

TLoadedLibrary::TLoadedLibrary(const char* name) : FHandle(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}

void* TLoadedLibrary::Symbol(const char* name) const
{
    return FHandle ? ::dlsym(FHandle, name) : nullptr;
}

} // namespace pellarino
