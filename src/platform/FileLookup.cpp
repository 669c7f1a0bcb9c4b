// SPDX-License-Identifier: GPL-2.0-or-later
#include "FileLookup.h"

#include <QString>

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace pellarino {

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> MatchIn(const std::string& folder, const std::string& part)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    const QString wanted = QString::fromUtf8(part.data(), static_cast<int>(part.size()));
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (QString::fromUtf8(name.data(), static_cast<int>(name.size())).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (!best || name < *best)
            best = name;
    }
    ::closedir(dir);
    return best;
}

} // namespace

std::string FindFile(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;
    std::string found = path.front() == '/' ? "/" : "";
    std::size_t pos = path.front() == '/' ? 1 : 0;
    while (pos <= path.size()) {
        const auto slash = path.find('/', pos);
        const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        const bool last = slash == std::string::npos;
        if (!part.empty()) {
            const std::string exact = found + part;
            if (Exists(exact)) {
                found = exact;
            } else {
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
