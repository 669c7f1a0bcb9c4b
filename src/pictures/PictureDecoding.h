// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "DecodeTask.h"
#include "DecoderHelper.h"
#include "PictureFile.h"

#include <atomic>
#include <string>

namespace pellarino {

// Where the game has a picture file decoded: in a pool of sandboxed helper processes
// (pellarino-decoder; DecoderPool.cpp, the system's DecoderProcess.cpp): the game hands a helper
// the open file and the task, and maps the pixels it answers with; a helper that crashes, runs
// past its deadline or its memory, or answers nonsense fails the picture as damaged or too large
// and is replaced. Safe on any thread but the window's, which must not wait for it; cancel ends
// the task (and its helper) soon after it turns true.
TDecodeAnswer DecodeFile(const TPictureFile& file, const TDecodeTask& task, const std::atomic<bool>* cancel);
// The same for a picture in memory, such as one stored inside the program.
TDecodeAnswer DecodeBytes(const std::string& bytes, const TDecodeTask& task, const std::atomic<bool>* cancel);

} // namespace pellarino
