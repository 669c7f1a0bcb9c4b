// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureFile.h"

#include "FileSystem.h"
#include "PictureFailure.h"

#include <charconv>

namespace pellarino {

namespace {

// Reads a picture file through its descriptor at explicit offsets and builds the key that tells
// one state of the file from another. The key uses the values held in the object, without asking
// the system again.
template <typename TNumber>
void AppendNumber(std::string& out, char separator, TNumber value)
{
    // A 64-bit number takes at most 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += separator;
    out.append(digits, end);
}

} // namespace

// Opening, closing and the stream are the system's: see posix/ and windows/.

std::size_t TPictureFile::ReadStart(unsigned char* buffer, std::size_t size) const
{
    const long long n = ReadAt(FFd, buffer, size, 0);
    // A failed read looks like an empty file to the caller.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::string TPictureFile::ReadAll()
{
    std::string bytes;
    // Size only sets the reservation; the loop reads until ReadAt gives 0.
    bytes.reserve(static_cast<std::size_t>(Size()));
    char buffer[65536];
    for (long long at = 0;;) {
        const long long n = ReadAt(FFd, buffer, sizeof buffer, at);
        if (n < 0)
            throw EPictureFailure(TPictureFailure::CannotOpen(FShownName));
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

std::string TPictureFile::Identity() const
{
    std::string identity;
    identity.reserve(FPath.size() + 64);
    identity.append(FPath);
    AppendNumber(identity, '|', FSize);
    AppendNumber(identity, '|', FModified);
    // Nanoseconds are not padded: 5 ns after second 1700000000 gives "1700000000.5".
    AppendNumber(identity, '.', FModifiedNs);
    AppendNumber(identity, '|', FNumber);
    return identity;
}

} // namespace pellarino
