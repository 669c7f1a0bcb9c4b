#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes doc/start.png and doc/game.png from the real program under Xvfb and openbox: a dealt board
# and a game in progress, default settings, default window size.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target pellarino pellarino-metafile pellarino-decoder
xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$top/scripts/screenshots.py" \
  "$top/build/src/app/pellarino" "$top/data" "$top/doc"
