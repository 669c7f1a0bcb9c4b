// SPDX-License-Identifier: GPL-2.0-or-later
#include "WindowLook.h"

#include <QFont>
#include <QPainter>
#include <QWidget>

namespace pellarino {

// Gives widgets one fixed 11-pixel font and draws one-pixel bevels, which look raised or sunken
// depending on which colour is passed first.
void ApplyWindowFont(QWidget* widget)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    widget->setFont(font);
}

void DrawBevel(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    // Drawn second, so the top right and bottom left corners take this colour.
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace pellarino
