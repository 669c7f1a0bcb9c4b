// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// The decoder helper's sandbox, entered after start-up (libraries loaded, Qt's image readers
// found) and before the first task: a seccomp allow-list of the calls the decoders make (see
// DecoderSandbox.cpp) leaves it no file to open or look up by name and no other process or the
// network to reach; it works only on the descriptors it is handed. Its memory, the files
// (memfds) it can write and its processor time in all are limited (each task's time by the
// helper itself, DecoderService.cpp); no core dump. It does not end with its parent's thread:
// it ends when the game closes its socket. False when any of it could not be set; the helper
// must then not go on.
bool EnterDecoderSandbox();

} // namespace pellarino
