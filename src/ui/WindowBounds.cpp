// SPDX-License-Identifier: GPL-2.0-or-later
#include "WindowBounds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pellarino {

void TWindowBounds::FitToScreen()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    QRect bounds = FWanted;
    const QScreen* screen = nullptr;
    for (const QScreen* candidate : QGuiApplication::screens())
        if (!screen && candidate->availableGeometry().intersects(bounds))
            screen = candidate;
    const bool offScreen = screen == nullptr;
    const QRect area = (screen ? screen : primary)->availableGeometry();
    if (bounds.width() > area.width()) {
        bounds.setLeft(area.left());
        bounds.setWidth(area.width());
    }
    if (bounds.height() >= area.height()) {
        bounds.setTop(area.top());
        bounds.setHeight(area.height());
    }
    if (offScreen)
        bounds.moveTopLeft(area.topLeft());
    if (bounds != FWanted)
        Set(bounds);
}

QMargins TWindowBounds::FrameMargins() const
{
    // Kept once known: a minimised window may report no frame at all.
    const QMargins now = FWindow.windowHandle() ? FWindow.windowHandle()->frameMargins() : QMargins();
    if (!now.isNull())
        FFrame = now;
    return FFrame;
}

void TWindowBounds::Set(const QRect& outer)
{
    FWanted = outer;
    const QMargins frame = FrameMargins();
    FWindow.move(outer.topLeft());
    // Never below the window's smallest size: Qt would make it so itself, and lose the frame
    // inclusive position on the way (a stored Top would move by the caption's height).
    const QSize smallest = FWindow.minimumSizeHint().expandedTo(FWindow.minimumSize());
    FWindow.resize(qMax(smallest.width(), outer.width() - frame.left() - frame.right()),
                   qMax(smallest.height(), outer.height() - frame.top() - frame.bottom()));
    FInside = FWindow.size();
}

bool TWindowBounds::PlatformTellsPositions()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

QRect TWindowBounds::Current() const
{
    if (!FPositionsKnown) {
        const QRect now = FWindow.windowState() & Qt::WindowMinimized ? FWindow.normalGeometry().marginsAdded(FrameMargins())
                                                                        : FWindow.frameGeometry();
        return QRect(FWanted.topLeft(), now.size());
    }
    if (FWindow.windowState() & Qt::WindowMinimized)
        return FWindow.normalGeometry().marginsAdded(FrameMargins());
    // A window manager may push a maximised window's borders past the screen's edges; what the
    // user sees of it is the screen's area, and that comes back as a normal window of that size.
    if ((FWindow.windowState() & Qt::WindowMaximized) && FWindow.screen())
        return FWindow.frameGeometry().intersected(FWindow.screen()->availableGeometry());
    return FWindow.frameGeometry();
}

void TWindowBounds::WindowEvent(const QEvent& event)
{
    // The window manager has framed the window: from now on its frame is known, and the whole
    // window gets the wanted size.
    if (FPending && FWindow.isVisible() && FrameMargins() != QMargins() &&
        (event.type() == QEvent::Move || event.type() == QEvent::Resize || event.type() == QEvent::Show ||
         event.type() == QEvent::WindowActivate || event.type() == QEvent::UpdateRequest)) {
        FPending = false;
        // Unless the window was sized otherwise in between, or is not in its normal state.
        if (FWindow.size() == FInside &&
            !(FWindow.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            Set(QRect(FWindow.pos(), FWanted.size()));
    }
}

} // namespace pellarino
