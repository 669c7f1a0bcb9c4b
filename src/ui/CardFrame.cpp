/*
 * Paints a card's border and keeps the picture inside it. The frame draws two nested one-pixel
 * outlines itself, while a child TImage fills the area left by kBevel on each side. Each resize
 * refits that child, so the border and picture share only the size of the frame.
 */
#include "CardFrame.h"

#include "CardImage.h"

#include <QPainter>

namespace pellarino {

// Parent ownership: Qt deletes FImage together with the frame.
TCardFrame::TCardFrame(int tag, QWidget* parent) : QFrame(parent), FTag(tag), FImage(new TImage(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    FImage->SetTag(tag);
}

void TCardFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // In a frame narrower than both bevels the size stops at 0 instead of going negative.
    FImage->setGeometry(kBevel, kBevel, qMax(0, width() - 2 * kBevel), qMax(0, height() - 2 * kBevel));
}

void TCardFrame::paintEvent(QPaintEvent*)
{
    if (width() < 2 || height() < 2)
        return;
    QPainter p(this);
    const QPalette& pal = palette();
    auto bevel = [&](QRect r, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        // Drawn second, so the bottom-left and top-right corner pixels take this colour.
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    const QRect outer = rect();
    bevel(outer, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    // The swapped colours make the outer outline look raised and the inner one sunken.
    bevel(outer.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Light));
}

} // namespace pellarino
