// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What a helper taken over by a crafted file would try first, each done for real, for the
// misbehaving helpers (MisbehavingDecoder.cpp, MisbehavingConverter.cpp): prepared before the
// sandbox is entered, tried inside it. Run without a sandbox ("gegenprobe"), every one of them
// succeeds: so each one refused inside is refused by the sandbox.

#include <string>

namespace pellarino::escapes {

enum class THelper { Decoder, Converter };

// The files, descriptor and listening socket the escapes aim at, made in a scratch folder below
// the current one (the test's own, removed with it). Before the sandbox.
void Prepare();

// The names of the escapes that succeeded, separated by blanks ("" when none did). A helper
// whose files Landlock confines (filesConfined) must not read a file outside the fonts either.
std::string Tried(THelper helper, bool filesConfined);

// "gegenprobe": each escape tried without a sandbox; the names of those that did not succeed.
std::string Unchecked(THelper helper);

} // namespace pellarino::escapes
