/*
 * Sets one pixel-sized font, which child widgets inherit unless they set their own.
 */
#include "DialogLook.h"

#include <QFont>
#include <QWidget>

namespace pellarino {

void ApplyWindowFont(QWidget* widget)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    widget->setFont(font);
}

} // namespace pellarino
