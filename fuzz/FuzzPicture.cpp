// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures from outside, each drawn at two sizes, the first byte choosing the file's extension:
// JPEG, BMP and ICO; PNG, GIF, TIFF and WebP through Qt's readers (FuzzQtFormats); HEIC and AVIF
// through libheif (FuzzHeif): through the decoder helper's entry point, RunDecodeTask, in this
// process. EMF and WMF go through the program's entry point, LoadPicture, and the converter child
// (FuzzMetafile). The content may still choose another reader, as it does in the game. Nothing
// may crash or hang; a failure is one of the program's messages.
#include "Errors.h"
#include "MetafileConverter.h"
#include "Picture.h"
#include "PictureFormats.h"
#ifndef PELLARINO_FUZZ_METAFILES
#include "DecodeTask.h"

#include <fcntl.h>
#endif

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
#ifdef PELLARINO_FUZZ_METAFILES
    try {
        // A store of its own each time: nothing learnt from one input carries to the next.
        const auto picture = pellarino::LoadPicture(std::make_shared<pellarino::TPictureStore>(), path);
        for (const QSize target : {QSize(16, 16), QSize(100, 70)})
            (void)picture->DecodeSource(target);
    } catch (const pellarino::EError&) {
    }
#else
    // As the game tells the kind: by the content where it shows one, else by the name.
    const auto kind = pellarino::KindOfContent(data + 1, size - 1).value_or(*pellarino::KindOfExtension(extension));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (const QSize target : {QSize(16, 16), QSize(100, 70)}) {
        pellarino::TDecodeTask task;
        task.Kind = kind;
        task.Target = target;
        (void)pellarino::RunDecodeTask(fd, static_cast<long long>(size - 1), task, nullptr);
    }
    ::close(fd);
#endif
    ::unlink(path.c_str());
    return 0;
}
