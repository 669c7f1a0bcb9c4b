// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// What a process that parses files from outside may still do, set on itself before it reads
// any of them: at most addressSpace bytes of memory (not under the sanitizers, which reserve
// far more address space of their own) and cpuSeconds of processor time, no file of any size
// written, and a seccomp filter that refuses sockets, exec and opening files for writing
// (reading, fonts among them, stays allowed). It also ends when its parent ends.
// False when a limit could not be set; the process must then not go on.
bool EnterSandbox(long long addressSpace, int cpuSeconds);

// The decoder helper's, tighter: after start-up a seccomp allow-list of the calls the decoders
// make (see Sandbox.cpp) leaves it no file to open or look up by name and no other process or
// the network to reach; it works only on the descriptors it is handed. At most addressSpace
// bytes of memory (again not under the sanitizers), no core dump, no process
// started (threads stay allowed: the decoders use them). Processor time is limited per task by
// the helper itself, up to an hour in all. It does not end with its parent's thread: it ends
// when the game closes its socket. False when a limit could not be set.
bool EnterDecoderSandbox(long long addressSpace);

} // namespace pellarino
