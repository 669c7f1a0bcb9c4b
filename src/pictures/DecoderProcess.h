// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// One decoder helper process, as the system starts, sandboxes, talks to and ends it
// (posix/DecoderProcess.cpp, windows/DecoderProcess.cpp); the pool of them is DecoderPool.cpp.
// An object is used by one thread at a time.

#include "DecoderWire.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace pellarino {

class TPictureFile;

// The shared memory an answer passed along (none: empty); it goes with the object.
class TPassedPixels {
public:
    TPassedPixels() = default;
    ~TPassedPixels();
    TPassedPixels(const TPassedPixels&) = delete;
    TPassedPixels& operator=(const TPassedPixels&) = delete;
    // The system's handle of it: a descriptor, or a Windows handle.
    std::intptr_t Handle = -1;
};

class TDecoderProcess {
public:
    // Starts the helper at path; Running() tells whether it did.
    explicit TDecoderProcess(const std::string& path);
    // Ends it, if it still runs.
    ~TDecoderProcess();
    TDecoderProcess(const TDecoderProcess&) = delete;
    TDecoderProcess& operator=(const TDecoderProcess&) = delete;

    bool Running() const;
    // Whether it still runs and waits for a task with nothing unasked sent: an idle helper can
    // have been killed meanwhile (by the system when memory ran short, say), and is looked at
    // before it is given a task.
    bool Alive() const;
    int Jobs = 0;

    // Sends a task with the open file (a descriptor); false when the helper is gone, or takes
    // nothing within the helpers' deadline.
    bool Send(const std::string& message, int fd);

    enum class TWait { Answer, Gone, TimedOut, Cancelled };
    // Waits for the answer until the deadline, looking at cancel every few milliseconds.
    TWait Receive(std::string& message, TPassedPixels& pixels, std::chrono::steady_clock::time_point deadline,
                  const std::atomic<bool>* cancel);

    // Ends the process and waits until it is gone.
    void End();

private:
    struct TSystem;
    std::unique_ptr<TSystem> FSystem;
};

// The pixels of an answer, mapped read-only from the shared memory the helper passed: only when
// it is exactly as large as the answer's geometry needs (on Linux also sealed against every
// change) and of a format the game draws; else a null image.
QImage MappedPicture(const wire::TAnswer& answer, TPassedPixels& pixels);

// The machine's memory in bytes (0: not known).
long long MachineMemory();

// The helper the pool starts unless told otherwise: pellarino-decoder beside the game.
std::string DefaultDecoderHelperPath();

// The pool's way in (DecoderPool.cpp): decodes the open file fd (size bytes long) in a helper.
TDecodeAnswer DecodeOpenFile(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel);

} // namespace pellarino
