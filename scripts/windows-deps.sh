#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libraries the Windows game needs with mingw-w64, from the sources of the packages
# Debian 12 ships: libjpeg-turbo, SDL2, SDL2_mixer (MP3 through its own decoder) and Qt base
# (Core, Gui, Widgets, Test; the Windows and offscreen platforms). The sources are fetched with
# apt-get source through this machine's own apt sources (their deb-src twins, in an apt
# configuration of this script's own, so the machine's is left alone), and checked against the
# checksums below. (Qt SVG is not needed: the Windows game draws its metafiles as bitmaps and
# carries its icon as pictures.)
#
# The result is kept in a cache folder outside the repository, one folder per set of versions
# (and per revision of this recipe), so only the first run on a machine pays (about an hour on
# two cores, nearly all of it Qt). A run that stopped goes on where it stopped. Prints the
# folder the libraries are installed to as its last line.
#   windows-deps.sh            build what is missing
#   windows-deps.sh --prefix   only print where the libraries are (or will be)
#   windows-deps.sh --sources  only fetch the sources
# PELLARINO_WINDOWS_CACHE overrides the cache folder (default ~/.cache/pellarino/windows).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# source package, Debian version, its original tarball, the tarball's SHA-256 (from the .dsc)
sources=(
  "libjpeg-turbo 1:2.1.5-2 libjpeg-turbo_2.1.5.orig.tar.gz 254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c"
  "libsdl2 2.26.5+dfsg-1 libsdl2_2.26.5+dfsg.orig.tar.gz b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3"
  "libsdl2-mixer 2.6.2+dfsg-2 libsdl2-mixer_2.6.2+dfsg.orig.tar.xz 648d9545a92a4839b5edecc775d54608516bc8963d609a8d2193df94518ca072"
  "qt6-base 6.4.2+dfsg-10 qt6-base_6.4.2+dfsg.orig.tar.xz 4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e"
)
# Raised whenever the way the libraries are built changes, so an older build is not taken.
recipe=1

key="r$recipe"
for s in "${sources[@]}"; do
  read -r name version _ <<<"$s"
  key+="_${name}-${version//:/_}"
done
key=$(printf '%s' "$key" | sha256sum | cut -c1-16)
cache=${PELLARINO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pellarino/windows}
home="$cache/$key"
prefix="$home/prefix"
if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
# The Debian source package and version of every library built, one a line (for the list of
# licences the package carries), and those of the compiler's runtime as this machine has them.
if [ "${1:-}" = --versions ]; then
  for s in "${sources[@]}"; do
    read -r name version _ <<<"$s"
    echo "$name $version"
  done
  dpkg-query -W -f '${source:Package} ${source:Version}\n' gcc-mingw-w64-base mingw-w64-common
  exit 0
fi
mkdir -p "$cache/sources" "$home"
# The toolchain file is copied: Qt's installed files name it, and the repository may move.
cp "$top/cmake/mingw-w64.cmake" "$home/mingw-w64.cmake"
export PELLARINO_WINDOWS_PREFIX="$prefix"

# An apt of this script's own: the machine's configured sources as deb-src, its own lists and
# downloads; the machine's trusted keys check the indices as for every apt-get.
apt_ready=
private_apt() {
  [ -n "$apt_ready" ] && return
  local aptdir="$cache/apt" list parts file n=0
  rm -rf "$aptdir"
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/archives/partial"
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  for file in "$list" "$parts"/*.list "$parts"/*.sources; do
    [ -f "$file" ] || continue
    n=$((n + 1))
    case "$file" in
      *.sources) sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$aptdir/sources.list.d/$n.sources" ;;
      *) sed -nE 's/^deb[[:space:]]/deb-src /p' "$file" >"$aptdir/sources.list.d/$n.list" ;;
    esac
  done
  cat >"$aptdir/apt.conf" <<CONF
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$aptdir/sources.list.d";
Dir::State::lists "$aptdir/lists";
Dir::Cache::archives "$aptdir/archives";
Dir::State::status "/dev/null";
APT::Sandbox::User "$(id -un)";
CONF
  export APT_CONFIG="$aptdir/apt.conf"
  apt-get update -qq -o Acquire::IndexTargets::deb-src::Sources::DefaultEnabled=true >/dev/null
  apt_ready=1
}

fetch() { # name -> path of the checked original tarball
  local s name version file sum
  for s in "${sources[@]}"; do
    read -r name version file sum <<<"$s"
    [ "$name" = "$1" ] || continue
    local out="$cache/sources/$file"
    if [ ! -f "$out" ] || ! echo "$sum  $out" | sha256sum -c --quiet - 2>/dev/null; then
      private_apt
      # apt checks each file against the signed index; the tarball is checked once more below.
      (cd "$cache/sources" && apt-get source -qq --download-only "$name=$version" >/dev/null)
      echo "$sum  $out" | sha256sum -c --quiet -
    fi
    echo "$out"
    return
  done
  echo "unknown source $1" >&2
  exit 1
}

unpack() { # name -> source folder, fresh
  local tarball dir="$home/src/$1"
  tarball=$(fetch "$1")
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$tarball" -C "$dir" --strip-components=1
  echo "$dir"
}

cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$home/mingw-w64.cmake"
       -DPELLARINO_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix")

step() { # name command... : runs once; a stamp records that it finished
  local name=$1
  shift
  [ -f "$home/done-$name" ] && return
  echo "== Windows: $name" >&2
  local start=$SECONDS
  "$@"
  rm -rf "$home/build-$name" "$home/src/$name"
  echo "$((SECONDS - start)) s" >"$home/done-$name"
  echo "   $name: $((SECONDS - start)) s" >&2
}

build_jpeg() {
  local src
  src=$(unpack libjpeg-turbo)
  cmake -S "$src" -B "$home/build-libjpeg-turbo" "${cross[@]}" -DENABLE_SHARED=ON -DENABLE_STATIC=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DREQUIRE_SIMD=ON >/dev/null
  cmake --build "$home/build-libjpeg-turbo" -j "$jobs"
  cmake --install "$home/build-libjpeg-turbo" >/dev/null
}

build_sdl2() {
  local src
  src=$(unpack libsdl2)
  cmake -S "$src" -B "$home/build-libsdl2" "${cross[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF >/dev/null
  cmake --build "$home/build-libsdl2" -j "$jobs"
  cmake --install "$home/build-libsdl2" >/dev/null
}

build_mixer() {
  local src
  src=$(unpack libsdl2-mixer)
  # The title music is an MP3: the mixer's own decoder, no outside codec library.
  cmake -S "$src" -B "$home/build-libsdl2-mixer" "${cross[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI_FLUIDSYNTH=OFF \
    -DSDL2MIXER_MIDI_TIMIDITY=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_GME=OFF >/dev/null
  cmake --build "$home/build-libsdl2-mixer" -j "$jobs"
  cmake --install "$home/build-libsdl2-mixer" >/dev/null
}

qt_host=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

build_qtbase() {
  local src
  src=$(unpack qt6-base)
  # Debian's sources leave out the Wintab header (not free); without it the Windows platform
  # goes without support for Wintab drawing tablets, as Qt's own switch allows. Pens still
  # work as mice do. Qt 6.4's Windows platform also takes for granted two parts that Qt Gui
  # builds only with OpenGL and Direct2D: the choice of OpenGL library at run time and the
  # DirectWrite font database; without them it uses GDI's fonts.
  local windows="$src/src/plugins/platforms/windows"
  sed -i 's/CONDITION QT_FEATURE_tabletevent/CONDITION FALSE/' "$windows/CMakeLists.txt"
  sed -i 's/QT_CONFIG(tabletevent)/0/g; s/QT_CONFIG(dynamicgl)/0/g; s/QT_CONFIG(directwrite3)/0/g' \
    "$windows"/*.cpp "$windows"/*.h
  # Only what the game and its tests use: no SQL, network, D-Bus, OpenGL or printing. The
  # host's Qt of the same version provides moc, rcc and uic.
  cmake -S "$src" -B "$home/build-qt6-base" "${cross[@]}" "${qt_host[@]}" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_direct2d=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_zstd=OFF >/dev/null
  cmake --build "$home/build-qt6-base" -j "$jobs"
  cmake --install "$home/build-qt6-base" >/dev/null
}

# The licences the unpacked game carries beside the libraries: each library's own, and those of
# the compiler's runtime.
copy_licenses() {
  local out="$prefix/licenses" tarball
  rm -rf "$out"
  mkdir -p "$out/libjpeg-turbo" "$out/SDL2" "$out/SDL2_mixer" "$out/Qt" "$out/mingw-w64"
  tarball=$(fetch libjpeg-turbo)
  tar -xf "$tarball" -C "$out/libjpeg-turbo" --strip-components=1 --wildcards '*/LICENSE.md' '*/README.ijg'
  tarball=$(fetch libsdl2)
  tar -xf "$tarball" -C "$out/SDL2" --strip-components=1 --wildcards '*/LICENSE.txt'
  tarball=$(fetch libsdl2-mixer)
  tar -xf "$tarball" -C "$out/SDL2_mixer" --strip-components=1 --wildcards '*/LICENSE.txt'
  tarball=$(fetch qt6-base)
  tar -xf "$tarball" -C "$out/Qt" --strip-components=2 --wildcards '*/LICENSES/*'
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$out/mingw-w64/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$out/mingw-w64/mingw-w64.txt"
}

# The notices of the libraries Qt builds into its DLLs (this build takes Qt's bundled zlib,
# libpng, FreeType, HarfBuzz and PCRE2, and Qt Core and Gui carry more of them), each with Qt's
# record of its version and licence (qt_attribution.json), beside Qt's own licences.
copy_qt_notices() {
  local out="$prefix/licenses/Qt/3rdparty" tarball members
  local bundled="zlib|libpng|freetype|harfbuzz-ng|pcre2|double-conversion|md4c|tinycbor|pixman|icc|easing|blake2|sha3|rfc6234|md4|md5|sha1"
  rm -rf "$out"
  mkdir -p "$out"
  tarball=$(fetch qt6-base)
  # Only what the tarball holds: tar fails on a name it does not find.
  members=$(tar -tf "$tarball" | grep -E "^[^/]+/src/3rdparty/($bundled)/([^/]*(LICEN[CS]E|COPYING)[^/]*|qt_attribution\.json)$")
  # shellcheck disable=SC2086
  tar -xf "$tarball" -C "$out" --strip-components=3 $members
}

if [ "${1:-}" = --sources ]; then
  for s in "${sources[@]}"; do
    read -r name _ <<<"$s"
    fetch "$name" >/dev/null
  done
  exit 0
fi

step libjpeg-turbo build_jpeg
step libsdl2 build_sdl2
step libsdl2-mixer build_mixer
step qt6-base build_qtbase
step licenses copy_licenses
step qt-notices copy_qt_notices
echo "$prefix"
