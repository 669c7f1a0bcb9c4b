// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// How the decoder's messages (DecoderWire.h) travel on Windows: over a named pipe in message
// mode, one message a write, each with the value of a handle the sender made for the receiver
// (the picture file duplicated into the helper; the file mapping of the pixels, which the game
// duplicates out of the helper). The helper's end reads and writes blocking; the game's end is
// overlapped (windows/DecoderProcess.cpp).

#include "DecoderWire.h"

#include <cstdint>
#include <string>

namespace pellarino::wire {

// The bytes written for a message with a handle value (0: none).
std::string Framed(const std::string& message, std::uint64_t handle);
// A frame read: the message and the handle value; false when it is too short for one.
bool Unframed(const std::string& frame, std::string& message, std::uint64_t& handle);

// One message with a handle value over a blocking pipe end; false when the peer is gone.
bool SendOnPipe(void* pipe, const std::string& message, std::uint64_t handle);
// The next message of at most most bytes, with its handle value; false when the peer is gone
// or the message was longer.
bool ReceiveOnPipe(void* pipe, std::size_t most, std::string& message, std::uint64_t& handle);

} // namespace pellarino::wire
