// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pellarino {

// Decoded pictures shared by key. The cache holds them only weakly: a render lives as long as a
// control shows it, so the memory held is bounded by what is on screen.
class TPictureCache {
public:
    static TPictureCache& Instance();

    std::shared_ptr<const QImage> Get(const std::string& key, const std::function<QImage()>& decode);
    std::size_t LiveEntries();

private:
    std::mutex FMutex;
    std::unordered_map<std::string, std::weak_ptr<const QImage>> FEntries;
    std::size_t FSweepAt = 64;
};

} // namespace pellarino
