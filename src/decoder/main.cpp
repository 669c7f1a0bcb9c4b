// SPDX-License-Identifier: GPL-2.0-or-later
// pellarino-decoder: decodes the game's picture files, one task at a time, in a sandbox. The
// game starts it with its end of a socket as descriptor 3 (see DecoderPool.cpp) and hands it
// each file already open; it opens none itself.
#include "DecodeTask.h"
#include "DecoderSandbox.h"
#include "DecoderService.h"
#include "HeapPolicy.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Each photo's buffers go back to the system when its task is done, not kept by the heap of
    // the thread that decoded it: fifteen helpers would otherwise each hold the largest photo
    // they ever decoded.
    pellarino::ReturnLargeBlocksAtOnce();
    // Qt's image readers want an application object; they find their plugins without one.
    QCoreApplication app(argc, argv);
    pellarino::PrepareDecoders();
    if (!pellarino::EnterDecoderSandbox())
        return 1;
    return pellarino::ServeDecodeTasks(3);
}
