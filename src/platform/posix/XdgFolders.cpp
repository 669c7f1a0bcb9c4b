// SPDX-License-Identifier: GPL-2.0-or-later
#include "XdgFolders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace pellarino {

namespace {

// Finds the user's config, cache and data folders: each function hands its variable's value and
// the home folder to XdgFolder, which only picks and joins.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // Unset and empty look alike to the callers, and no std::string is built from null.
    return value ? value : "";
}

} // namespace

std::string XdgFolder(const std::string& variable, const std::string& home, const std::string& belowHome)
{
    // A relative value counts as unset: "cfg" with home "/home/a" and ".config" gives
    // "/home/a/.config".
    if (!variable.empty() && variable.front() == '/')
        return variable;
    return home.empty() ? std::string() : home + "/" + belowHome;
}

std::string HomeFolder()
{
    if (std::string home = Env("HOME"); !home.empty() && home.front() == '/')
        return home;
    // getpwuid is not safe on several threads at once: asked on the window's thread, at start.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::string();
}

std::string UserConfigFolder()
{
    return XdgFolder(Env("XDG_CONFIG_HOME"), HomeFolder(), ".config");
}

std::string UserCacheFolder()
{
    return XdgFolder(Env("XDG_CACHE_HOME"), HomeFolder(), ".cache");
}

std::string UserDataFolder()
{
    return XdgFolder(Env("XDG_DATA_HOME"), HomeFolder(), ".local/share");
}

} // namespace pellarino
