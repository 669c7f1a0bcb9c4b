// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QProxyStyle>

namespace pellarino {

// The style the application was given (the platform's, or the user's choice), changed in when,
// not in what: the menu bar's arrow for menus that do not fit is loaded when it is first drawn.
// Loading it asks every image reader plugin of Qt whether it can read the file, which loads all
// of them with their libraries (TIFF, WebP, MNG …) while the main window is made, before it can
// appear, though the arrow shows only in a window too narrow for its menus.
class TProgramStyle final : public QProxyStyle {
public:
    // Takes over the application's current style.
    TProgramStyle();

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;
};

} // namespace pellarino
