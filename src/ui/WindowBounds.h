// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QEvent;
class QWidget;

namespace pellarino {

// The bounds of a top-level window as the settings store them: the whole window, frame and
// caption included. Qt places a window by its frame's corner but sizes it by its inside, and
// learns the frame only once the window manager has framed the window: until then the inside
// is given the whole size, and then made smaller by the frame (see WindowEvent).
class TWindowBounds {
public:
    explicit TWindowBounds(QWidget& window) : FWindow(window) {}

    // The bounds as loaded or set last; what Set* of one side keeps of the others.
    QRect Wanted() const { return FWanted; }
    void Set(const QRect& outer);
    // The window's bounds now. A window minimised gives the bounds of its normal state, a
    // maximised one the part of the screen it covers.
    QRect Current() const;
    // Loaded bounds may come from another screen setup: a window wider or higher than the screen
    // is given the screen's width or height, and one that lies off every screen comes back onto
    // the primary one.
    void FitToScreen();
    // To be called with each of the window's events, after the window has handled it.
    void WindowEvent(const QEvent& event);
    // Whether the platform tells where the window is. A Wayland client cannot place its window
    // and is not told its place: there the bounds keep the Top and Left loaded or set last,
    // and only the size follows the window. Known from the platform; settable for tests.
    bool PositionsKnown() const { return FPositionsKnown; }
    void SetPositionsKnown(bool known) { FPositionsKnown = known; }

private:
    QMargins FrameMargins() const;

    QWidget& FWindow;
    QRect FWanted;
    bool FPending = true;       // the frame is not known yet
    QSize FInside;              // the inside size Set gave
    mutable QMargins FFrame;    // the window manager's frame, once known
    bool FPositionsKnown = PlatformTellsPositions();

    static bool PlatformTellsPositions();
};

} // namespace pellarino
