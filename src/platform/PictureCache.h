// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pellarino {

// Decoded pictures, shared between all controls that show the same unchanged file. Per file
// (by its identity) one source: the picture decoded once at about the largest size it is drawn
// at. Per file and size, the render a control draws. The cache holds both only weakly: a render
// lives as long as a control shows it and keeps its source alive, so the memory held is bounded
// by what is on screen.
class TPictureCache {
public:
    static TPictureCache& Instance();

    std::shared_ptr<const QImage> FindRender(const std::string& key);
    // Returns the render already there if another thread added one in between.
    std::shared_ptr<const QImage> AddRender(const std::string& key, std::shared_ptr<const QImage> render);

    std::shared_ptr<const QImage> FindSource(const std::string& identity);
    // Keeps whichever of the two sources is larger.
    std::shared_ptr<const QImage> AddSource(const std::string& identity, std::shared_ptr<const QImage> source);

    // Renders and sources alive.
    std::size_t LiveEntries();

private:
    using TEntries = std::unordered_map<std::string, std::weak_ptr<const QImage>>;
    static void Sweep(TEntries& entries, std::size_t& sweepAt);

    std::mutex FMutex;
    TEntries FRenders;
    TEntries FSources;
    std::size_t FRendersSweepAt = 64;
    std::size_t FSourcesSweepAt = 64;
};

} // namespace pellarino
