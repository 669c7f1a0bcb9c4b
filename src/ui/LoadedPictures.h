// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Picture.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace pellarino {

// The pictures the work ahead of a deal has loaded, each under its stored path and the file
// found for it, so a card turned later takes its picture without reading the file on the
// window's thread. Only pictures that loaded are kept: one that failed is loaded again when its
// card turns (the parent may have put the file back meanwhile).
//
// Threads: the decode workers keep, the window's thread finds and clears; all under FMutex.
class TLoadedPictures {
public:
    static std::string Key(const std::string& stored, const std::string& path) { return stored + '\n' + path; }

    void Keep(const std::string& key, TPictureRef picture)
    {
        std::lock_guard lock(FMutex);
        FPictures[key] = std::move(picture);
    }
    TPictureRef Find(const std::string& key) const
    {
        std::lock_guard lock(FMutex);
        const auto found = FPictures.find(key);
        return found == FPictures.end() ? nullptr : found->second;
    }
    void Clear()
    {
        std::lock_guard lock(FMutex);
        FPictures.clear();
    }

private:
    mutable std::mutex FMutex;
    std::unordered_map<std::string, TPictureRef> FPictures;
};

} // namespace pellarino
