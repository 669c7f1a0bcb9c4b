// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileDrawing.h"

#include "Limits.h"

#include <QPainter>

namespace pellarino {

namespace {

// The converter's bitmap, read only as a BMP and only within the picture limits.
QImage Bitmap(const QByteArray& drawing)
{
    // The size is checked before any decoding. Naming the format keeps Qt from trying its other
    // image readers on these bytes.
    if (!drawing.startsWith("BM") || drawing.size() > kMaxPictureBytes)
        return {};
    return QImage::fromData(drawing, "BMP");
}

} // namespace

std::optional<TFailureDetail> CheckMetafileDrawing(const QByteArray& drawing)
{
    const QImage bitmap = Bitmap(drawing);
    // A null bitmap stands for a wrong signature, too many bytes or a failed decoding alike.
    if (bitmap.isNull() || bitmap.width() > kMaxMetafileSide || bitmap.height() > kMaxMetafileSide)
        return TFailureDetail::InvalidMetafile;
    return std::nullopt;
}

QImage DrawMetafile(const QByteArray& drawing, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; where the bitmap is null, this white is all that
    // remains.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The bitmap is stretched to the whole target, whatever its own proportions.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), Bitmap(drawing));
    return image;
}

} // namespace pellarino
