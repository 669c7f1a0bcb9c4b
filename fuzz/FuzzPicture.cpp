// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures from outside through the program's one entry point, LoadPicture, each drawn at two
// sizes, the first byte choosing the file's extension: JPEG, BMP and ICO; EMF and WMF through the
// converter child (FuzzMetafile); PNG, GIF, TIFF and WebP through Qt's readers (FuzzQtFormats);
// HEIC and AVIF through libheif (FuzzHeif). The content may still choose another reader, as it
// does in the game. Nothing may crash or hang; a failure is one of the program's messages.
#include "Errors.h"
#include "MetafileConverter.h"
#include "Picture.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// The first byte of an input chooses the file's extension among these.
#if defined(PELLARINO_FUZZ_METAFILES)
const char* const kExtensions[] = {"emf", "wmf"};
#elif defined(PELLARINO_FUZZ_QT_FORMATS)
const char* const kExtensions[] = {"png", "gif", "tiff", "webp"};
#elif defined(PELLARINO_FUZZ_HEIF)
const char* const kExtensions[] = {"heic", "avif"};
#else
const char* const kExtensions[] = {"jpg", "bmp", "ico"};
#endif

std::string gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    pellarino::SetMetafileConverterPath(PELLARINO_METAFILE_CONVERTER);
    char pattern[] = "/dev/shm/pellarino-fuzz-XXXXXX";
    gFolder = ::mkdtemp(pattern) ? pattern : "/tmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static unsigned long counter = 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    // A new name each time: the program keeps what it learnt about a file by its identity.
    const std::string path = gFolder + "/p" + std::to_string(counter++) + "." + extension;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    try {
        // A store of its own each time: nothing learnt from one input carries to the next.
        const auto picture = pellarino::LoadPicture(std::make_shared<pellarino::TPictureStore>(), path);
        for (const QSize target : {QSize(16, 16), QSize(100, 70)})
            (void)picture->DecodeSource(target);
    } catch (const pellarino::EError&) {
    }
    ::unlink(path.c_str());
    return 0;
}
