#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fuzz targets with clang and runs each for a while (default 60 s each).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$top/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLARINO_FUZZ=ON >/dev/null
cmake --build "$top/build-fuzz" --target FuzzListFile FuzzRegFile FuzzStrToInt
for target in FuzzListFile FuzzRegFile FuzzStrToInt; do
  echo "== $target"
  "$top/build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 2>&1 | tail -n 4
done
