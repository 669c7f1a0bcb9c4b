// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace pellarino {

// Whether a file's first bytes (64 are enough) are a metafile's header: an EMF's header record
// with its signature, or a WMF's header, placeable or not.
bool IsMetafileHeader(const std::string& start, bool enhanced);

// The records of a metafile, counted without converting it; counting stops after limit.
std::size_t MetafileRecordCount(const std::string& bytes, bool enhanced, std::size_t limit);

} // namespace pellarino
