// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThumbnailPng.h"

namespace pellarino {

// Windows keeps no shared thumbnail folder of this kind (see windows/SharedThumbnails.cpp):
// nothing is ever asked of these.

QImage ReadThumbnail(QByteArray, const std::string&, long long, long long, QSize, QSize&)
{
    return QImage();
}

} // namespace pellarino
