// SPDX-License-Identifier: GPL-2.0-or-later
#include "WindowLook.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pellarino {

// Gives windows and panels their look and places windows in the middle of the primary screen.
// Centring may take two passes. CentreOnScreen places the window at once, with its own frame or
// one borrowed from another visible window, and while its own frame is unknown it leaves a
// TCentreWhenFramed on the window. That filter waits for the real frame and places the window
// again only if the guess was wrong.
QFrame* MakePanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

void ApplyWindowFont(QWidget* widget)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    widget->setFont(font);
}

// The second colour is drawn last, so it takes the two corners that both colours share, bottom
// left and top right.
void DrawBevel(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

namespace {

QMargins KnownFrame(const QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

void Centre(QWidget* window, const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize whole = window->size().grownBy(frame);
    // With 1920 pixels available from 0, the centre is 959; a whole width of 800 takes off 399, so
    // 560 pixels stay free on either side.
    const QPoint corner = screen->availableGeometry().center() - QPoint((whole.width() - 1) / 2, (whole.height() - 1) / 2);
    // Qt places a window that is not made yet by its frame's corner; one that is made but not yet
    // framed, by its inside's.
    const bool byInside = window->testAttribute(Qt::WA_WState_Created) && window->geometry().topLeft() == window->pos();
    window->move(byInside ? corner + QPoint(frame.left(), frame.top()) : corner);
}

// Centres the window once more when the window manager's frame turns out other than guessed
// (a dialog may have a thinner one than the main window).
class TCentreWhenFramed : public QObject {
public:
    // The window is the parent, so a filter whose frame never comes is deleted with it.
    TCentreWhenFramed(QWidget* window, const QMargins& guessed) : QObject(window), FWindow(window), FGuessed(guessed)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize && event->type() != QEvent::UpdateRequest)
            return false;
        const QMargins frame = KnownFrame(FWindow);
        if (frame.isNull())
            return false;
        // Removed before Centre, whose move would send this filter another Move event.
        FWindow->removeEventFilter(this);
        if (frame != FGuessed)
            Centre(FWindow, frame);
        // Not a plain delete, as the object is still inside its own eventFilter.
        deleteLater();
        return false;
    }

private:
    QWidget* FWindow;
    QMargins FGuessed;
};

} // namespace

void CentreOnScreen(QWidget* window)
{
    QMargins frame = KnownFrame(window);
    if (frame.isNull()) {
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && !KnownFrame(other).isNull()) {
                frame = KnownFrame(other);
                break;
            }
        new TCentreWhenFramed(window, frame);
    }
    Centre(window, frame);
}

QSize DevicePixels(const QWidget& control, QSize place)
{
    const qreal ratio = control.devicePixelRatioF();
    // A place of 0 x 15 at a ratio of 1.5 becomes 1 x 23.
    return QSize(qMax(1, qRound(place.width() * ratio)), qMax(1, qRound(place.height() * ratio)));
}

} // namespace pellarino
