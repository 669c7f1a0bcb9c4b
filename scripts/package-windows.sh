#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the game for Windows with mingw-w64 and makes the zip a parent unpacks
# (build-windows/pellarino-<version>-windows-x64.zip). The libraries come from
# scripts/windows-deps.sh, built on the first run (about an hour) and cached after.
#   package-windows.sh          the game and the zip
#   package-windows.sh --tests  the tests for Wine as well (scripts/test.sh runs them)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
testing=OFF
[ "${1:-}" = --tests ] && testing=ON
bash "$top/scripts/setup.sh" windows
prefix=$(bash "$top/scripts/windows-deps.sh" | tail -n 1)
cmake -S "$top" -B "$top/build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DPELLARINO_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_TESTING=$testing -DPELLARINO_BENCH=OFF >/dev/null
cmake --build "$top/build-windows" -j "$(nproc)"
(cd "$top/build-windows" && cpack >/dev/null)
echo "$top/build-windows/pellarino-$(sed -n 's/^project(Pellarino VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")-windows-x64.zip"
