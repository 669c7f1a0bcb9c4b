// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Settings.h"

#include <memory>

namespace pellarino {

// The current user's settings store on this platform: the registry on Windows, the file
// $XDG_CONFIG_HOME/Arvelstad/Pellarino.reg elsewhere. The build picks the one.
std::unique_ptr<ISettingsStore> OpenUserSettingsStore();

} // namespace pellarino
