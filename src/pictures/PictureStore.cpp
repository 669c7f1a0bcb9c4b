// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureStore.h"

namespace pellarino {

// Keeps entries in a list ordered by last use, with a map from each key to its place there, so
// neither finding nor reordering scans the list.
std::shared_ptr<const void> TPictureStore::FindEntry(const std::string& key, const std::type_info& type)
{
    std::lock_guard lock(FMutex);
    const auto it = FIndex.find(key);
    // An entry of another type counts as a miss and keeps its place; Find's static cast relies on
    // this check.
    if (it == FIndex.end() || *it->second->Type != type)
        return nullptr;
    // Splicing moves the node itself, so the iterators in FIndex stay valid.
    FOrder.splice(FOrder.begin(), FOrder, it->second);
    return it->second->Value;
}

void TPictureStore::KeepEntry(const std::string& key, std::shared_ptr<const void> value, const std::type_info& type,
                              std::size_t cost)
{
    // Dropped entries are released after the lock: a picture's last reference may be a large image.
    std::list<TEntry> dropped;
    std::lock_guard lock(FMutex);
    if (const auto it = FIndex.find(key); it != FIndex.end()) {
        // The old entry goes even when the new value then proves too costly to keep.
        FCost -= it->second->Cost;
        dropped.splice(dropped.end(), FOrder, it->second);
        FIndex.erase(it);
    }
    if (cost <= FBudget) {
        FOrder.push_front(TEntry{key, std::move(value), &type, cost});
        FIndex[key] = FOrder.begin();
        FCost += cost;
    }
    // With a budget of 100, adding 40 to 60 and 30 makes 130; dropping the oldest, 60, leaves 70.
    while (FCost > FBudget) {
        FCost -= FOrder.back().Cost;
        FIndex.erase(FOrder.back().Key);
        dropped.splice(dropped.end(), FOrder, std::prev(FOrder.end()));
    }
}

std::size_t TPictureStore::Cost()
{
    std::lock_guard lock(FMutex);
    return FCost;
}

std::size_t TPictureStore::Entries()
{
    std::lock_guard lock(FMutex);
    return FOrder.size();
}

} // namespace pellarino
