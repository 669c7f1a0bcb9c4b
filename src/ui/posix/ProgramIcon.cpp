// SPDX-License-Identifier: GPL-2.0-or-later
#include "Application.h"

#include <QIcon>

namespace pellarino {

QIcon ProgramIcon()
{
    // Qt's SVG icon engine draws each size when it is first asked for, not all at start-up.
    return QIcon(QStringLiteral(":/pellarino/io.github.arvelstad.pellarino.svg"));
}

} // namespace pellarino
