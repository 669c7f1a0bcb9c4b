// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace pellarino {

class TSharedThumbnails;

// What the program keeps of its pictures between uses, so a card turned again, a resize or a
// second card with the same file costs no second reading: decoded sources and the renders made
// from them, JPEG headers, converted metafiles. One rule for all of it: the entries' costs stay
// within a budget of bytes, and the least recently used entry goes first. What a control shows
// it holds itself, so dropping an entry never takes a picture off the screen.
//
// The program makes one store and hands it to whatever loads pictures; each picture keeps it.
// Threads: every member may be called on any thread; one mutex guards the entries, and nothing
// runs under it but the store's own bookkeeping.
class TPictureStore {
public:
    // A game's pictures at card size take a few megabytes; the budget leaves room for a board
    // of photos on a large screen and for the editor's previews.
    static constexpr std::size_t kDefaultBudget = std::size_t{64} << 20;

    // thumbnails: the desktop's shared thumbnails, which the photos' decoders read and write;
    // none when null.
    explicit TPictureStore(std::size_t budgetBytes = kDefaultBudget, std::shared_ptr<const TSharedThumbnails> thumbnails = nullptr)
        : FBudget(budgetBytes), FThumbnails(std::move(thumbnails)) {}
    TPictureStore(const TPictureStore&) = delete;
    TPictureStore& operator=(const TPictureStore&) = delete;

    // The entry under key, when there is one of this type; it becomes the most recently used.
    template <typename T>
    std::shared_ptr<const T> Find(const std::string& key)
    {
        return std::static_pointer_cast<const T>(FindEntry(key, typeid(T)));
    }
    // Keeps value under key (replacing what was there) as the most recently used entry, then
    // drops the least recently used ones until the costs fit the budget. A value costing more
    // than the whole budget is not kept.
    template <typename T>
    void Keep(const std::string& key, std::shared_ptr<const T> value, std::size_t cost)
    {
        KeepEntry(key, std::move(value), typeid(T), cost);
    }

    std::size_t Budget() const { return FBudget; }
    const TSharedThumbnails* Thumbnails() const { return FThumbnails.get(); }
    // The costs of the entries kept now.
    std::size_t Cost();
    std::size_t Entries();

private:
    struct TEntry {
        std::string Key;
        std::shared_ptr<const void> Value;
        const std::type_info* Type;
        std::size_t Cost;
    };
    std::shared_ptr<const void> FindEntry(const std::string& key, const std::type_info& type);
    void KeepEntry(const std::string& key, std::shared_ptr<const void> value, const std::type_info& type, std::size_t cost);

    const std::size_t FBudget;
    const std::shared_ptr<const TSharedThumbnails> FThumbnails;
    std::mutex FMutex;
    // Under FMutex: the entries, most recently used first, and where each key's entry is.
    std::list<TEntry> FOrder;
    std::unordered_map<std::string, std::list<TEntry>::iterator> FIndex;
    std::size_t FCost = 0;
};

using TPictureStorePtr = std::shared_ptr<TPictureStore>;

} // namespace pellarino
