#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds, and runs every test: the tests once more under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threaded ones under ThreadSanitizer, the Windows game
# (cross-built, its tests and the unpacked zip run under Wine), the game built, packaged and played
# on fresh minimal Debian 12 and 13 systems (scripts/fresh-systems.sh), and last the whole suite of the
# normal build (with the installed tree and the .deb checked and played), ending with CTest's
# summary. The Windows libraries are built on a machine's first run (about twenty minutes on two cores)
# and cached after; see scripts/windows-deps.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/scripts/setup.sh"

echo "== sanitizer build"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLARINO_SANITIZE=ON -DPELLARINO_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j "$jobs"
# With leak detection; the suppressions are one-time caches of the libraries under Qt. The
# monkey test storms the sanitizer build of the real program.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
  ctest --test-dir "$top/build-asan" -j "$jobs" --output-on-failure -LE "system|package"

echo "== ThreadSanitizer build"
# The threaded parts: the tests of the platform, the pictures (decode queue, converter) and the
# music, the widget tests and
# the stress test of the real program. Every report fails the run. Debian's Qt is not built for
# the sanitizer and hands data between its own threads through futexes the sanitizer cannot
# see, so calls from uninstrumented libraries are not checked; the program's own code is.
# tests/tsan.supp would hold the libraries' remaining false alarms, each with its reason.
cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLARINO_TSAN=ON -DPELLARINO_BENCH=OFF >/dev/null
cmake --build "$top/build-tsan" -j "$jobs" --target platform_tests pictures_tests music_tests ui_tests pellarino pellarino-metafile pellarino-decoder misbehaving_converter misbehaving_decoder stress_photos
TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp" \
  ctest --test-dir "$top/build-tsan" -j "$jobs" --output-on-failure -L "platform|pictures|music|ui|stress"

echo "== Windows build (mingw-w64), tested under Wine"
bash "$top/scripts/package-windows.sh" --tests
ctest --test-dir "$top/build-windows" --output-on-failure

echo "== fresh Debian 12 and 13"
# The README's commands on minimal systems: a package missing from setup.sh's lists or from the
# .deb's Depends shows only there, as this machine has everything installed.
bash "$top/scripts/fresh-systems.sh" "$top/build-fresh"

echo "== build"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure
