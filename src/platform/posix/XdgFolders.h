// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace pellarino {

// The user's folders on Linux, the XDG base directories: the variable when it names an absolute
// path, else its default below the home folder. Empty when the system names no home folder
// either: the caller then goes without (no settings stored, no thumbnails shared) rather than
// writing below whatever the current folder is.
std::string UserConfigFolder(); // $XDG_CONFIG_HOME, ~/.config
std::string UserCacheFolder();  // $XDG_CACHE_HOME, ~/.cache
std::string UserDataFolder();   // $XDG_DATA_HOME, ~/.local/share

// The user's home folder: $HOME when it is an absolute path, else the user's entry in the
// password database; empty when neither names one.
std::string HomeFolder();

// The rule of the above, given the variable's value, the home folder and the default below it.
std::string XdgFolder(const std::string& variable, const std::string& home, const std::string& belowHome);

} // namespace pellarino
