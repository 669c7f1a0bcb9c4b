#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds in release mode and runs the benchmarks; each ends with the figures its targets speak of.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build-release" --target picture_bench game_bench board_bench first_show_bench decode_bench settings_bench startup_bench
"$top/build-release/bench/picture_bench"
"$top/build-release/bench/game_bench"
"$top/build-release/bench/board_bench"
"$top/build-release/bench/first_show_bench"
"$top/build-release/bench/decode_bench"
"$top/build-release/bench/settings_bench"
"$top/build-release/bench/startup_bench" "$top/build-release/src/app/pellarino" "$top/build-release/bench/bare_window" \
    "$top/build-release/bench/libfirst_paint_probe.so" "$top/data"
