// SPDX-License-Identifier: GPL-2.0-or-later
#include "CardFrame.h"

#include "Image.h"
#include "WindowLook.h"

#include <QPainter>

namespace pellarino {

// Builds a card's frame around a child image that carries the same tag, keeps the image inside the
// two bevels on resize, and paints those bevels itself.
TCardFrame::TCardFrame(int tag, QWidget* parent) : QFrame(parent), FTag(tag), FImage(new TImage(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    FImage->SetTag(tag);
}

void TCardFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // A width of 50 leaves 46 for the image; below 4 the result is held at 0.
    FImage->setGeometry(kBevel, kBevel, qMax(0, width() - 2 * kBevel), qMax(0, height() - 2 * kBevel));
}

void TCardFrame::paintEvent(QPaintEvent*)
{
    if (width() < 2 || height() < 2)
        return;
    QPainter p(this);
    const QPalette& pal = palette();
    DrawBevel(p, rect(), pal.color(QPalette::Light), pal.color(QPalette::Dark));
    DrawBevel(p, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Light));
}

} // namespace pellarino
