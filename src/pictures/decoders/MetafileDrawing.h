// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PictureFailure.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace pellarino {

// What the metafile converter gives, and how the game draws it: an SVG made by libwmf and
// libemf2svg (posix/), or a bitmap Windows' GDI drew (windows/). The game treats it as the
// converter's output, from another process: outside input.

// Why the converter's output cannot be drawn (too complex, or not what the converter makes),
// or nothing when it can.
std::optional<TFailureDetail> CheckMetafileDrawing(const QByteArray& drawing);

// The drawing on white, filling an image of the given size.
QImage DrawMetafile(const QByteArray& drawing, QSize size);

} // namespace pellarino
