// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QListWidget>

namespace pellarino {

// A list box in which nothing is selected until the user selects it. Qt's item views make the
// first row current when they get the focus without one; here a row becomes current only by a
// click, a key that moves or the program.
class TListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace pellarino
