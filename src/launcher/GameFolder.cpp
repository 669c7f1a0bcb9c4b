// SPDX-License-Identifier: GPL-2.0-or-later
#include "GameFolder.h"

#include <system_error>

namespace fs = std::filesystem;

namespace pellarino {

namespace {

// Creates the game folder by copying the sample tree into a sibling folder and renaming that into
// place. An existing target directory ends the work at once, and the sample is checked before
// anything is written. File system errors are gathered in error codes and turned into one German
// exception that names the target, even when the step that failed was on the partial copy.
std::string Reason(const std::error_code& error)
{
    if (error == std::errc::read_only_file_system)
        return "Das Dateisystem ist schreibgeschützt";
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large)
        return "Der Datenträger ist voll";
    if (error == std::errc::io_error)
        return "Der Datenträger meldet einen Schreibfehler";
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "Keine Schreibberechtigung";
    if (error == std::errc::not_a_directory || error == std::errc::file_exists)
        return "Eine Datei gleichen Namens ist im Weg";
    return "Systemfehler " + std::to_string(error.value()) + " (" + error.message() + ")";
}

// A path in a message, in UTF-8 on every system.
std::string Shown(const fs::path& path)
{
    // u8string gives char8_t, so its bytes are copied one by one into a plain string. On Windows,
    // string() would use the ANSI code page instead.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

[[noreturn]] void Fail(const fs::path& target, const std::error_code& error)
{
    throw EGameFolder("Der Spielordner " + Shown(target) + " kann nicht angelegt werden: " + Reason(error) + ".");
}

void CopyTree(const fs::path& sample, const fs::path& partial, const fs::path& target)
{
    std::error_code error;
    // A partial folder left from an earlier start is no error here; its files are overwritten
    // below.
    fs::create_directories(partial, error);
    if (error)
        Fail(target, error);
    // A failed increment also moves the iterator to the end, so the loop stops as if finished; the
    // check after it tells the two apart.
    for (fs::recursive_directory_iterator it(sample, error), end; !error && it != end; it.increment(error)) {
        // sample/a/b.txt becomes partial/a/b.txt. Directories come before their contents, so the
        // parent already exists.
        const fs::path to = partial / fs::relative(it->path(), sample);
        if (it->is_directory()) {
            fs::create_directories(to, error);
        } else if (it->is_regular_file()) {
            // The unfinished folder is ours alone: a file torn by an earlier interruption is replaced.
            fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, error);
            // copy_file carries over the source's permissions. A read-only sample file, 0444,
            // becomes 0644 here, so the user's copy can be written.
            if (!error)
                fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
        }
        // Must come before the loop's increment, which reuses error and would clear it.
        if (error)
            Fail(target, error);
    }
    if (error)
        Fail(target, error);
}

} // namespace

fs::path PartialCopyPath(const fs::path& target)
{
    // Appended piece by piece: GCC 12 takes u8"." + std::u8string for an overlapping copy (-Wrestrict).
    std::u8string name = u8".";
    // "Pellarino" gives ".Pellarino.unvollständig". The same parent normally keeps both on one
    // file system, which the rename needs.
    name += target.filename().u8string();
    name += u8".unvollständig";
    return target.parent_path() / name;
}

void PrepareGameFolder(const fs::path& sample, const fs::path& target)
{
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status))
        return;
    // Something other than a directory has the name; it is reported, not replaced.
    if (fs::exists(status))
        Fail(target, std::make_error_code(std::errc::file_exists));
    if (!fs::is_directory(fs::status(sample, error)))
        throw EGameFolder("Die Beispieldaten des Spiels fehlen in " + Shown(sample) + ".");

    const fs::path partial = PartialCopyPath(target);
    CopyTree(sample, partial, target);
    fs::rename(partial, target, error);
    if (error) {
        // A second start that finished first has made the folder: use that one.
        std::error_code ignored;
        // A separate code keeps the rename's error intact for the message below.
        if (fs::is_directory(target, ignored)) {
            fs::remove_all(partial, ignored);
            return;
        }
        Fail(target, error);
    }
}

} // namespace pellarino
