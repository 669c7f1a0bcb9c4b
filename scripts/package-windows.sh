#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the game for Windows with mingw-w64 and makes what a parent gets, in build-windows/: the
# installer (pellarino-<version>-windows-x64-setup.exe), the zip to unpack instead
# (pellarino-<version>-windows-x64.zip) and the sources of both
# (pellarino-<version>-windows-sources.tar.xz). The libraries come from
# scripts/windows-deps.sh, built on the first run (about twenty minutes on two cores) and cached after.
#   package-windows.sh          the game and the zip
#   package-windows.sh --tests  the tests for Wine as well (scripts/test.sh runs them)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
testing=OFF
[ "${1:-}" = --tests ] && testing=ON
bash "$top/scripts/setup.sh" windows
prefix=$(bash "$top/scripts/windows-deps.sh" | tail -n 1)
# A build made against other libraries starts afresh: CMake keeps where it found Qt.
if ! grep -qxF "Qt6_DIR:PATH=$prefix/lib/cmake/Qt6" "$top/build-windows/CMakeCache.txt" 2>/dev/null; then
  rm -f "$top/build-windows/CMakeCache.txt"
fi
cmake -S "$top" -B "$top/build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DPELLARINO_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_TESTING=$testing -DPELLARINO_BENCH=OFF >/dev/null
cmake --build "$top/build-windows" -j "$(nproc)"
(cd "$top/build-windows" && cpack >/dev/null)
version=$(sed -n 's/^project(Pellarino VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
out="$top/build-windows"

# The installer: the zip's contents, installed for packaging, in one program for the parent.
stage="$out/installer-stage"
rm -rf "$stage"
cmake --install "$out" --prefix "$stage" --strip >/dev/null
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/pellarino-$version-windows-x64-setup.exe" \
  -DICON="$top/packaging/windows/pellarino.ico" "$top/packaging/windows/Installer.nsi" >/dev/null

# The sources beside it, as the GPL and LGPL ask: the game's own (the files of the checkout as
# they are) and, in debian-sources/, each library's Debian source package as it was built
# (dpkg-source -x unpacks one).
sources="$out/sources-stage"
rm -rf "$sources"
mkdir -p "$sources/pellarino-$version" "$sources/debian-sources"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z | xargs -0 cp --parents -t "$sources/pellarino-$version")
else
  (cd "$top" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$sources/pellarino-$version"
fi
bash "$top/scripts/windows-deps.sh" --source-files | xargs cp -t "$sources/debian-sources"
# The tarballs inside are compressed already: the quickest level does.
(cd "$sources" && XZ_OPT=-0 tar --owner=0 --group=0 -cJf "$out/pellarino-$version-windows-sources.tar.xz" \
  "pellarino-$version" debian-sources)
rm -rf "$sources"
echo "$out/pellarino-$version-windows-x64.zip"
