// SPDX-License-Identifier: GPL-2.0-or-later
#include "MetafileConverter.h"
#include "DecoderHelper.h"

#include <QGuiApplication>

#include <cstdlib>

#include <gtest/gtest.h>

// Runs the GoogleTest tests within one Qt GUI application, once the library has been told where
// the metafile converter and, if the build defines it, the decoder helper lie.
int main(int argc, char** argv)
{
    // Must precede the application object, whose constructor picks the platform plugin; no display
    // is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Silent unless a test asks for another driver.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    QGuiApplication app(argc, argv);
    pellarino::SetMetafileConverterPath(PELLARINO_METAFILE_CONVERTER);
#ifdef PELLARINO_DECODER_HELPER
    pellarino::SetDecoderHelperPath(PELLARINO_DECODER_HELPER);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
