// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <string>

namespace pellarino {

// A desktop's shared thumbnail, a PNG (see SharedThumbnails.h), read from its bytes.

// The thumbnail, when it belongs to the photo as it is now (its URI, its modification time and,
// where the thumbnail gives it, its size, as its text chunks say) and covers target with at most
// 1024 pixels a side, in Format_ARGB32_Premultiplied; else null. photoSize: the photo's own size
// where the thumbnail tells it ("Thumb::Image::Width" and "Thumb::Image::Height"), else invalid.
QImage ReadThumbnail(QByteArray png, const std::string& uri, long long modified, long long size, QSize target,
                     QSize& photoSize);

} // namespace pellarino
