// SPDX-License-Identifier: GPL-2.0-or-later
#include "SharedThumbnails.h"

namespace pellarino {

// Windows keeps the thumbnails of its Explorer in a database of its own, not in the shared
// folder of the desktops elsewhere: there is no folder, nothing is found and nothing written.

std::string TSharedThumbnails::UserFolder()
{
    return {};
}

QImage TSharedThumbnails::Find(const std::string&, long long, long long, QSize) const
{
    return {};
}

void TSharedThumbnails::Write(const std::string&, long long, long long, const QImage&, QSize) const {}

} // namespace pellarino
