#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fuzz targets with clang and runs each for a while (default 60 s each):
#   fuzz.sh [seconds] [target ...]
# Each target keeps its corpus in build-fuzz/corpus/<target>, its final statistics in
# build-fuzz/stats/<target>.txt and what it found in build-fuzz/findings/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(FuzzListFile FuzzRegFile FuzzStrToInt FuzzPicture FuzzMetafile FuzzQtFormats FuzzHeif)
bash "$top/scripts/setup.sh"
out="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLARINO_FUZZ=ON \
  -DPELLARINO_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out" --target "${targets[@]}"

# Seeds for the picture targets: one small valid file of each kind, behind its selector byte.
seeds="$out/seeds"
mkdir -p "$seeds/FuzzPicture" "$seeds/FuzzMetafile"
python3 "$top/scripts/fuzz_seeds.py" "$seeds"

export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for target in "${targets[@]}"; do
  echo "== $target"
  mkdir -p "$out/corpus/$target" "$out/stats" "$out/findings/$target"
  corpus=("$out/corpus/$target")
  [ -d "$seeds/$target" ] && corpus+=("$seeds/$target")
  (cd "$out/findings/$target" &&
    "$out/fuzz/$target" "${corpus[@]}" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 2>&1 | tail -n 12 | tee "$out/stats/$target.txt")
done
