// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileDrawing.h"

#include "Limits.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cctype>

namespace pellarino {

namespace {

// The drawing of a converted metafile is bounded by the number of its elements: far beyond any
// clip art, yet drawn on a card in well under a second.
std::size_t SvgElementCount(const QByteArray& svg)
{
    std::size_t count = 0;
    for (qsizetype i = svg.indexOf('<'); i >= 0 && i + 1 < svg.size(); i = svg.indexOf('<', i + 1))
        if (std::isalpha(static_cast<unsigned char>(svg[i + 1])))
            ++count;
    return count;
}

} // namespace

std::optional<TFailureDetail> CheckMetafileDrawing(const QByteArray& drawing)
{
    if (SvgElementCount(drawing) > kMaxMetafileElements)
        return TFailureDetail::MetafileTooComplex;
    if (!QSvgRenderer(drawing).isValid())
        return TFailureDetail::InvalidMetafile;
    return std::nullopt;
}

QImage DrawMetafile(const QByteArray& drawing, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QSvgRenderer renderer(drawing);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace pellarino
