// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pellarino {

// The user's game folder could not be made; the message is German and meant for the user.
class EGameFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes sure `target` exists. When it does, nothing in it is touched. When it does not, `sample`
// is copied into a hidden sibling folder first and that folder is renamed to `target` once the
// copy is whole, so an interrupted first start never leaves a broken game folder behind; the
// next start completes the copy. Throws EGameFolder.
void PrepareGameFolder(const std::filesystem::path& sample, const std::filesystem::path& target);

// The folder an unfinished copy for `target` lives in.
std::filesystem::path PartialCopyPath(const std::filesystem::path& target);

} // namespace pellarino
