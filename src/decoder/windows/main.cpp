// SPDX-License-Identifier: GPL-2.0-or-later
// pellarino-decoder.exe: decodes the game's picture files, one task at a time. The game starts
// it restricted (a job, a token without privileges at low integrity; see the game's
// windows/DecoderProcess.cpp) with the value of its end of a named pipe as its one argument, and
// duplicates each picture file into it, read-only; it opens none itself. The pixels go back in a
// file mapping of their own, which the game takes out of this process.
#include "DecodeTask.h"
#include "DecoderPipe.h"
#include "HeapPolicy.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

using namespace pellarino;

// A pagefile-backed mapping holding the image's pixels; none on a failure.
HANDLE PixelsInMapping(const QImage& image)
{
    const auto bytes = static_cast<unsigned long long>(image.sizeInBytes());
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                                          static_cast<DWORD>(bytes), nullptr);
    if (!mapping)
        return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(bytes));
    if (!view) {
        ::CloseHandle(mapping);
        return nullptr;
    }
    std::memcpy(view, image.constBits(), static_cast<std::size_t>(bytes));
    ::UnmapViewOfFile(view);
    return mapping;
}

bool Answer(HANDLE pipe, const TDecodeAnswer& answer)
{
    if (answer.Failure || answer.Image.isNull())
        return wire::SendOnPipe(pipe, wire::AnswerMessage(answer), 0);
    // The game closes the mapping here when it takes it; one it does not take goes with us.
    HANDLE pixels = PixelsInMapping(answer.Image);
    if (!pixels) {
        TDecodeAnswer failed;
        failed.Failure = TPictureFailure::TooManyPixels(answer.Image.width(), answer.Image.height());
        return wire::SendOnPipe(pipe, wire::AnswerMessage(failed), 0);
    }
    return wire::SendOnPipe(pipe, wire::AnswerMessage(answer), reinterpret_cast<std::uintptr_t>(pixels));
}

} // namespace

int main(int argc, char** argv)
{
    ReturnLargeBlocksAtOnce(); // as on Linux
    if (argc != 2)
        return 2;
    const auto pipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
    // Qt's image readers want an application object; they find their plugins without one.
    QCoreApplication app(argc, argv);
    PrepareDecoders();
    std::string message;
    std::uint64_t handle = 0;
    while (wire::ReceiveOnPipe(pipe, sizeof(wire::TTask) + wire::kMaxText, message, handle)) {
        long long size = 0;
        const auto task = wire::ReadTask(message, size);
        const int fd = handle ? ::_open_osfhandle(static_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
        if (!task || fd < 0)
            return 1;
        const TDecodeAnswer answer = RunDecodeTask(fd, size, *task, nullptr);
        ::_close(fd);
        if (!Answer(pipe, answer))
            return 1;
    }
    return 0;
}
