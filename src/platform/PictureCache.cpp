// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureCache.h"

namespace pellarino {

TPictureCache& TPictureCache::Instance()
{
    static TPictureCache cache;
    return cache;
}

std::shared_ptr<const QImage> TPictureCache::Get(const std::string& key, const std::function<QImage()>& decode)
{
    {
        std::lock_guard lock(FMutex);
        auto it = FEntries.find(key);
        if (it != FEntries.end())
            if (auto image = it->second.lock())
                return image;
    }
    auto image = std::make_shared<const QImage>(decode());
    std::lock_guard lock(FMutex);
    FEntries[key] = image;
    if (FEntries.size() >= FSweepAt) {
        std::erase_if(FEntries, [](const auto& entry) { return entry.second.expired(); });
        FSweepAt = std::max<std::size_t>(64, FEntries.size() * 2);
    }
    return image;
}

std::size_t TPictureCache::LiveEntries()
{
    std::lock_guard lock(FMutex);
    std::size_t live = 0;
    for (const auto& entry : FEntries)
        live += entry.second.expired() ? 0 : 1;
    return live;
}

} // namespace pellarino
