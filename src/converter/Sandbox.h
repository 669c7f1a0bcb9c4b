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

} // namespace pellarino
