// SPDX-License-Identifier: GPL-2.0-or-later
#include "Application.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <windows.h>

namespace pellarino {

QIcon ProgramIcon()
{
    // The executable's own icon (its resource 1, packaging/windows/pellarino.ico), each size read
    // by Windows: Qt's icon reader is a plugin that would probe with every image reader, and the
    // game loads none of them (every picture file is decoded in the decoder helper).
    QIcon icon;
    const HINSTANCE self = ::GetModuleHandleW(nullptr);
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
        const auto handle = static_cast<HICON>(::LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        if (!handle)
            continue;
        const QImage image = QImage::fromHICON(handle);
        ::DestroyIcon(handle);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace pellarino
