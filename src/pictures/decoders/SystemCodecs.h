// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Pictures read through the system's own codecs, for a format the game carries no decoder of
// its own for: on Windows, HEIC photos through the Windows Imaging Component, which decodes them
// where the system has the HEIF and HEVC extensions. Linux has none to offer (libheif decodes
// HEIC there). One unit per system (decoders/windows, decoders/posix).

#include "DecodeTask.h"

namespace pellarino {

// Whether HEIC photos go to the system's codecs rather than libheif.
bool SystemDecodesHeic();

// Decodes the picture of task.Kind in the open file fd (size bytes long) as RunDecodeTask does;
// a system without a codec for it gives the LibraryMissing failure of the kind. Safe on any
// thread; the calling thread needs no setup.
TDecodeAnswer DecodeWithSystemCodecs(int fd, long long size, const TDecodeTask& task, const std::atomic<bool>* cancel);

} // namespace pellarino
