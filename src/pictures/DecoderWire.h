// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The messages between the game and its decoder helper (pellarino-decoder): one task, with the
// open picture file passed along, then one answer, with the pixels in shared memory passed along
// when there is a picture. How they travel is the system's (posix/DecoderSocket.h: a socket,
// SCM_RIGHTS and a sealed memfd; windows/DecoderPipe.h: a pipe, duplicated handles and a file
// mapping). The game trusts nothing of an answer: every field is checked before anything is
// mapped.

#include "DecodeTask.h"
#include "DecoderWireFormat.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pellarino::wire {

// Whether an answer's picture has a geometry the game maps: a size within the program's limit,
// a format the game draws, lines of four bytes a pixel with at most a little padding.
bool SoundGeometry(const TAnswer& answer);

// A task as sent, with its URI behind it.
std::string TaskMessage(const TDecodeTask& task, long long fileSize);
// A task received; none when the message is no task.
std::optional<TDecodeTask> ReadTask(const std::string& message, long long& fileSize);

// An answer as sent (its picture's pixels go separately) and as received: none when the
// message is no answer. The picture's geometry is checked by the game before it maps anything.
std::string AnswerMessage(const TDecodeAnswer& answer);
std::optional<TAnswer> ReadAnswer(const std::string& message, std::optional<TPictureFailure>& failure);

// An answer with its picture's pixels right behind it, as one stream: what the metafile
// converter writes to its standard output. Read as every answer is, the pixels exactly as many
// as its geometry needs, and copied into an image of the game's own; none when it is not that.
std::string AnswerWithPixels(const TDecodeAnswer& answer);
std::optional<TDecodeAnswer> ReadAnswerWithPixels(const std::string& stream);

} // namespace pellarino::wire
