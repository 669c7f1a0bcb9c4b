#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian 12 packages Pellarino needs. Quick when all is present; uses sudo only when
# not run as root.
#   setup.sh play   what building, packaging and playing need
#   setup.sh windows   what building the game for Windows needs (scripts/package-windows.sh)
#   setup.sh        all of that and everything the tests, benchmarks and fuzzers need
#   setup.sh screenreader   all of that and the screen reader Orca (tools/orca-speech.py)
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libjpeg-dev libheif-dev libemf2svg-dev libwmf-dev libsdl2-mixer-dev libseccomp-dev zlib1g-dev
  # libwmf's link flags name expat, which its development package does not bring
  libexpat1-dev
  # run: the X11 platform plugin, the TIFF and WebP readers, Qt's German texts, the layout's fonts,
  # the metafile fonts
  qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n
  fonts-liberation fonts-urw-base35
  # packaging
  dpkg-dev file
)
windows=(
  # cross-building the Windows game and its libraries from Debian's sources (the assembler for
  # libjpeg-turbo's SIMD code, unpacking the sources apt fetches), running it under Wine, and
  # GoogleTest's sources for its tests; meson for dav1d, nsis for the installer
  g++-mingw-w64-x86-64-posix nasm xz-utils meson nsis wine wine64 googletest
)
[ "${1:-all}" = windows ] && packages+=("${windows[@]}")
if [ "${1:-all}" != play ] && [ "${1:-all}" != windows ]; then
  packages+=(
    "${windows[@]}"
    # test and benchmark
    libgtest-dev libgmock-dev libbenchmark-dev
    # the benchmarks' floor for WebP photos: libwebp on its own
    libwebp-dev
    # Qt's private headers: a widget test makes the session manager's request to save as Qt does
    qt6-base-private-dev
    xvfb xauth xdotool x11-utils python3 python3-xlib imagemagick openbox
    # the stacks of a program that hangs in a system test
    gdb
    # the calls a helper makes inside its sandbox, when an allow-list needs a change
    strace
    # a Wayland session: the compositor and Qt's Wayland platform
    weston qt6-wayland
    # the game through assistive technology: the accessibility bus and a client on it
    dbus at-spi2-core python3-pyatspi
    # checking the installed tree and the package
    desktop-file-utils appstream lintian man-db groff-base
    # fresh minimal Debian 12 and 13 systems, to build and install in (scripts/fresh-systems.sh)
    mmdebstrap
    # fuzzing
    clang libclang-rt-14-dev
    # making the sample data (the emoji of the sample pictures)
    sox lame bc fonts-noto-color-emoji
  )
fi

[ "${1:-all}" = screenreader ] && packages+=(orca)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
