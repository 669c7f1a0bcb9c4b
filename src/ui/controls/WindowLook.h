// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

class QFrame;
class QPainter;
class QWidget;

namespace pellarino {

// A raised panel with a bevel of one pixel, named as in the window's layout.
QFrame* MakePanel(QWidget* parent, const char* name);

// The windows' font: a sans serif of 11 pixels.
void ApplyWindowFont(QWidget* widget);

// A bevel of one pixel along the edge of rect: raised with the light colour top left, lowered
// with it bottom right.
void DrawBevel(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);

// A place of a control in device pixels (at least 1 x 1): the size its picture is decoded at,
// so a HiDPI screen gets every pixel it has.
QSize DevicePixels(const QWidget& control, QSize place);

// Centres a window on the primary screen as a whole, its frame included. A window not yet framed
// by the window manager is given the frame of another window of the program, which has the same.
void CentreOnScreen(QWidget* window);

} // namespace pellarino
