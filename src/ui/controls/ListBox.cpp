// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListBox.h"

namespace pellarino {

void TListBox::focusInEvent(QFocusEvent* event)
{
    // The scroll area's handling only: no row is made current behind the user's back.
    QAbstractScrollArea::focusInEvent(event);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->update();
}

} // namespace pellarino
