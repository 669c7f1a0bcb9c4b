// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Bytes handed from one process to another in memory (a file's bytes to a decoder helper, a
// picture's pixels back): a memfd of exactly their size, sealed so that neither side can change
// or resize it once the other may have looked.

#include <cstddef>
#include <fcntl.h>

namespace pellarino {

inline constexpr int kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// A memfd holding size bytes, sealed with kAllSeals unless seal is false (a test's misbehaving
// helper); -1 on a failure. The caller closes it.
int SealedMemfd(const char* name, const void* bytes, std::size_t size, bool seal = true);

} // namespace pellarino
