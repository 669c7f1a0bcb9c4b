// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace pellarino {

// The failure of a file that cannot be opened: "Datei %s kann nicht geöffnet werden".
[[noreturn]] void ThrowCannotOpen(const std::string& shownName);

// Reads a whole regular file. Anything else (missing, unreadable, a folder, a FIFO or device)
// fails with "Datei %s kann nicht geöffnet werden", naming the file as shownName.
std::string ReadFileBytes(const std::string& path, const std::string& shownName);

// Replaces a file by the given bytes without ever leaving a torn file: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the old
// one. On any failure the old file stays as it was.
// Fails with "Datei %s kann nicht erstellt werden" or "Stream-Write-Fehler".
void ReplaceFileSafely(const std::string& path, const std::string& bytes, const std::string& shownName);

} // namespace pellarino
