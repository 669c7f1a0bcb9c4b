// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <windows.h>

namespace pellarino {

// Bytes handed to a helper as an open file (Windows has no memfd): a temporary file holding
// them, read from its start, that goes when its last handle is closed; inheritable when a child
// gets it as a standard handle. INVALID_HANDLE_VALUE on a failure.
HANDLE TemporaryFileWith(const std::string& bytes, bool inheritable);

} // namespace pellarino
