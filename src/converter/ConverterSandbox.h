// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// The metafile converter's sandbox, entered before it reads the metafile: its memory and
// processor time are limited, it writes no file of any size and ends when its parent ends.
// Where the kernel has Landlock, only the fonts the metafile libraries draw text with can be
// opened, for reading (filesConfined tells whether that is so); and a seccomp allow-list of
// what libwmf and libemf2svg call (see ConverterSandbox.cpp) leaves it no file to make, change
// or remove, no socket, no other process to run, reach or signal. False when any of it could
// not be set; the converter must then not go on.
bool EnterConverterSandbox(bool* filesConfined = nullptr);

} // namespace pellarino
