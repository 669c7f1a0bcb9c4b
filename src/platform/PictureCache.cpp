// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureCache.h"

namespace pellarino {

// Keeps one process-wide pair of maps, renders and sources, as weak pointers behind a single
// mutex. A lookup gives null both for an unknown key and for one whose image has died. Adding
// settles races under the lock, so callers must go on with the returned image, which may not be
// the one they passed.
TPictureCache& TPictureCache::Instance()
{
    static TPictureCache cache;
    return cache;
}

void TPictureCache::Sweep(TEntries& entries, std::size_t& sweepAt)
{
    if (entries.size() < sweepAt)
        return;
    std::erase_if(entries, [](const auto& entry) { return entry.second.expired(); });
    // Doubling spreads the cost of sweeping over many insertions: with 100 survivors the next
    // sweep waits for 200 entries, with 10 for 64.
    sweepAt = std::max<std::size_t>(64, entries.size() * 2);
}

std::shared_ptr<const QImage> TPictureCache::FindRender(const std::string& key)
{
    std::lock_guard lock(FMutex);
    const auto it = FRenders.find(key);
    return it == FRenders.end() ? nullptr : it->second.lock();
}

std::shared_ptr<const QImage> TPictureCache::AddRender(const std::string& key, std::shared_ptr<const QImage> render)
{
    std::lock_guard lock(FMutex);
    auto& entry = FRenders[key];
    if (auto there = entry.lock())
        return there;
    entry = render;
    Sweep(FRenders, FRendersSweepAt);
    return render;
}

std::shared_ptr<const QImage> TPictureCache::FindSource(const std::string& identity)
{
    std::lock_guard lock(FMutex);
    const auto it = FSources.find(identity);
    return it == FSources.end() ? nullptr : it->second.lock();
}

std::shared_ptr<const QImage> TPictureCache::AddSource(const std::string& identity, std::shared_ptr<const QImage> source)
{
    std::lock_guard lock(FMutex);
    auto& entry = FSources[identity];
    // A live source stays only if it covers the new one both ways: 800x300 gives way to 400x400.
    if (auto there = entry.lock())
        if (there->width() >= source->width() && there->height() >= source->height())
            return there;
    entry = source;
    Sweep(FSources, FSourcesSweepAt);
    return source;
}

std::size_t TPictureCache::LiveEntries()
{
    std::lock_guard lock(FMutex);
    std::size_t live = 0;
    for (const TEntries* entries : {&FRenders, &FSources})
        for (const auto& entry : *entries)
            live += entry.second.expired() ? 0 : 1;
    return live;
}

} // namespace pellarino
