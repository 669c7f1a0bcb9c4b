// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "DecodeTask.h"

#include <string>

namespace pellarino {

// The helper's side of the game's decoder socket (see DecoderWire.h).

// Waits for the next task and the file passed with it; false once the game has closed the
// socket (or sent something that is no task: the helper then ends).
bool ReceiveDecodeTask(int socket, TDecodeTask& task, long long& fileSize, int& fd);
// Answers a task: the picture's pixels go in a memfd sealed against every change.
bool SendDecodeAnswer(int socket, const TDecodeAnswer& answer);
// The raw parts of an answer, for a test's helper that answers wrongly on purpose: a message as
// it is and a descriptor to pass along (or -1).
bool SendDecodeMessage(int socket, const std::string& message, int fd);
// A memfd holding an image's pixels, sealed when seal holds; -1 on a failure.
int PixelsInMemfd(const QImage& image, bool seal = true);

// Serves tasks until the game closes the socket: each file decoded with RunDecodeTask within
// kDecoderCpuSeconds of processor time. The helper's main loop.
int ServeDecodeTasks(int socket);

} // namespace pellarino
