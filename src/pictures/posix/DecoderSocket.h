// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// How the decoder's messages (DecoderWire.h) travel on Linux: over a local SOCK_SEQPACKET
// socket, a descriptor passed along with SCM_RIGHTS (the picture file to the helper, a memfd of
// pixels sealed against every change back).

#include "DecoderWire.h"

#include <string>

namespace pellarino::wire {

// One message over the socket, with a descriptor passed along (fd -1: none); false when the
// peer is gone or the message could not be sent whole, or (timeoutMs >= 0) could not be sent
// within timeoutMs because the peer reads nothing.
bool Send(int socket, const std::string& message, int fd, int timeoutMs = -1);
// The next message, of at most most bytes, and the descriptor passed with it (-1: none; it is
// the caller's to close); false when the peer is gone, the message was cut or came with more
// than one descriptor (every descriptor that came is closed then).
bool Receive(int socket, std::size_t most, std::string& message, int& fd);

} // namespace pellarino::wire
