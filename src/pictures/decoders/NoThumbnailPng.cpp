// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThumbnailPng.h"

namespace pellarino {

// Windows keeps no shared thumbnail folder of this kind (see windows/SharedThumbnails.cpp):
// nothing is ever asked of these.

bool BelongsToPhoto(const QByteArray&, const std::string&, long long, long long)
{
    return false;
}

QImage ReadThumbnail(QByteArray, const std::string&, long long, long long, QSize)
{
    return QImage();
}

} // namespace pellarino
