#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what building and playing need, builds the game without its tests, installs it into
# build-play/stage and starts it through its launcher, as the desktop menu would. The game runs in
# the player's own game folder (~/.local/share/Pellarino, made from the sample folder on the
# first start), so the repository's data/ is never written.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh" play
cmake -S "$top" -B "$top/build-play" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build-play"
rm -rf "$top/build-play/stage"
cmake --install "$top/build-play" --prefix "$top/build-play/stage" >/dev/null
cd "$HOME"
exec "$top/build-play/stage/bin/pellarino"
