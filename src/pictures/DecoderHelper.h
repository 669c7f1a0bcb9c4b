// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace pellarino {

// The decoder helper the game has its pictures decoded in (see PictureDecoding.h).

// The helper used: by default pellarino-decoder beside the game (its file name in
// kDecoderHelperName). Tests, benchmarks and fuzz targets name their own before any picture is
// decoded.
void SetDecoderHelperPath(std::string path);
extern const char* const kDecoderHelperName;

// How long the game waits for a helper's answer before it ends the helper and fails the
// picture (kDecoderDeadlineSeconds unless a test shortens it).
void SetDecoderDeadline(int milliseconds);

// Starts the pool's thread that starts the helpers the work ahead needs, at the calling
// thread's priority, which they get: on the window's thread, before anything is decoded (no
// helper process yet).
void PrepareDecoderHelpers();

// Starts the helpers ahead of the first picture, so it need not wait for them (after the
// window's first paint).
void WarmDecoderHelpers();

} // namespace pellarino
