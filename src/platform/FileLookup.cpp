// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileLookup.h"

#include "FileSystem.h"

#include <QString>

#include <optional>

namespace pellarino {

namespace {

// Finds a file whose path may differ in case from the names on disk. FindFile walks the path part
// by part, takes an exact name where there is one, and otherwise has MatchIn search the folder
// reached so far. A part without a match gives back the original path unchanged.
std::optional<std::string> MatchIn(const std::string& folder, const std::string& part)
{
    const QString wanted = QString::fromUtf8(part.data(), static_cast<int>(part.size()));
    std::optional<std::string> best;
    for (const std::string& name : FolderEntries(folder)) {
        if (QString::fromUtf8(name.data(), static_cast<int>(name.size())).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // Of several matches the smallest in byte order wins, so the order of the folder listing
        // does not matter: Card.png comes before card.png.
        if (!best || name < *best)
            best = name;
    }
    return best;
}

} // namespace

std::string FindFile(const std::string& path)
{
    if (path.empty() || EntryExists(path))
        return path;
    std::string found = path.front() == '/' ? "/" : "";
    std::size_t pos = path.front() == '/' ? 1 : 0;
    // Equality is allowed for a path ending in a slash: the last part is then empty and ends the
    // loop.
    while (pos <= path.size()) {
        const auto slash = path.find('/', pos);
        const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        const bool last = slash == std::string::npos;
        if (!part.empty()) {
            const std::string exact = found + part;
            if (EntryExists(exact)) {
                found = exact;
            } else {
                // The dot serves only the listing; the result stays relative.
                const auto match = MatchIn(found.empty() ? std::string(".") : found, part);
                if (!match)
                    return path;
                found += *match;
            }
            if (!last)
                found += '/';
        }
        if (last)
            break;
        pos = slash + 1;
    }
    return found;
}

} // namespace pellarino
