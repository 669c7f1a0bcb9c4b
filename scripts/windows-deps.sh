#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libraries the Windows game needs with mingw-w64, from the source packages Debian 12
# ships, with Debian's own changes (its security fixes among them) applied: libjpeg-turbo, SDL2,
# SDL2_mixer (MP3 through its own decoder), Qt base (Core, Gui, Widgets, Test; the Windows and
# offscreen platforms), Qt's TIFF and WebP readers with libtiff (with zlib) and libwebp, and
# libheif with dav1d for AVIF photos. The sources are fetched with apt-get source through this
# machine's own apt sources (their deb-src twins, in an apt configuration of this script's own,
# so the machine's is left alone); each .dsc is checked against the checksum below, and
# dpkg-source checks the tarballs against the .dsc. (Qt SVG is not needed: the Windows game
# draws its metafiles as bitmaps and carries its icon as pictures.)
#
# Each library is kept in a cache folder outside the repository, in a folder of its own named
# by a key of its version, its recipe below and the keys of the libraries it is built on:
# changing one recipe rebuilds that library and those built on it, nothing else. The game
# builds against one folder that joins them (hard links) with the licences. A folder counts only
# when its stamp names the place it was built in: a cache copied elsewhere is rebuilt, never
# half-used, since the libraries' CMake and pkg-config files name their folders. Only the first
# run on a machine pays (about twenty minutes on two cores, most of it Qt). Prints the folder the
# libraries are joined in as its last line.
#   windows-deps.sh             build what is missing
#   windows-deps.sh --prefix    only print where the libraries are (or will be) joined
#   windows-deps.sh --sources   only fetch the sources
#   windows-deps.sh --versions  the Debian source package and version of each component
#   windows-deps.sh --source-files  the source files of the libraries built (after a build)
# PELLARINO_WINDOWS_CACHE overrides the cache folder (default ~/.cache/pellarino/windows).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# source package, Debian version, SHA-256 of its .dsc, the libraries it is built on (all of
# them, in build order). Two are not the newest of Debian 12: apt's sources serve no .dsc for
# tiff 4.5.0-6+deb12u5 nor for libheif 1.15.1-1+deb12u3, so the versions before them are built.
libraries=(
  "libjpeg-turbo 1:2.1.5-2 d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d"
  "libsdl2 2.26.5+dfsg-1 95b9a18130d98164e7856eca8ac1a2eb65d822ac4872ef8862ceed2cb1662136"
  "libsdl2-mixer 2.6.2+dfsg-2 ef16e515917151751644bc9413383864527bbb58707803deb683e0c91b0aacc0 libsdl2"
  "qt6-base 6.4.2+dfsg-10 1b4b5c8610a553d4211fa81e268b1a3b0a6339ae5444fdb7e60d7616da651970"
  "zlib 1:1.2.13.dfsg-1 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "tiff 4.5.0-6+deb12u4 b32082304d725936078d687303fcf771c9ecf738b505f9a66a29e8ba282c8615 zlib libjpeg-turbo"
  "libwebp 1.2.4-0.2+deb12u1 d9ed0b59e2010f255c28d0869fd15b31f9b08aed757bfc91862d43aa9ec1aa99"
  "qt6-imageformats 6.4.2-1 7d93571259633da49f72d9763de84b0884048136cb84a090977b4dcd6554de9d qt6-base zlib libjpeg-turbo tiff libwebp"
  "dav1d 1.0.0-2+deb12u1 590dba7fc0ce89cac8bdfbd2cd54594d65dff8b0b4becad1f558e033dd506cb4"
  "libheif 1.15.1-1+deb12u1 e89ce8b9cefe4a72050d2076e0d63206eab20d7b2b8bb699ae576e89073143f3 dav1d"
)

field() { # library field-number -> that field of its line
  local l
  for l in "${libraries[@]}"; do
    read -r -a f <<<"$l"
    [ "${f[0]}" = "$1" ] && { echo "${f[*]:$2}"; return; }
  done
  echo "unknown library $1" >&2
  exit 1
}

if [ "${1:-}" = --versions ]; then
  for l in "${libraries[@]}"; do
    read -r name version _ <<<"$l"
    echo "$name $version"
  done
  dpkg-query -W -f '${source:Package} ${source:Version}\n' gcc-mingw-w64-base mingw-w64-common
  exit 0
fi

cache=${PELLARINO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pellarino/windows}
mkdir -p "$cache/sources"
cache=$(cd "$cache" && pwd)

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

dsc_of() { # library -> path of its .dsc (without the epoch, as Debian names the file)
  local version
  version=$(field "$1" 1 | cut -d' ' -f1)
  echo "$cache/sources/$1_${version#*:}.dsc"
}

# The files a .dsc names, as they lie in the sources folder.
files_of_dsc() {
  echo "$1"
  sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$1" | awk -v dir="$(dirname "$1")" '{print dir "/" $3}'
}

all_there() { # .dsc -> whether every file it names is at hand
  local f
  while read -r f; do
    [ -f "$f" ] || return 1
  done < <(files_of_dsc "$1")
}

fetch() { # library -> path of its checked .dsc, with the files it names beside it
  local dsc sum version
  dsc=$(dsc_of "$1")
  sum=$(field "$1" 2 | cut -d' ' -f1)
  version=$(field "$1" 1 | cut -d' ' -f1)
  if [ ! -f "$dsc" ] || ! echo "$sum  $dsc" | sha256sum -c --quiet - 2>/dev/null || ! all_there "$dsc"; then
    private_apt
    # apt checks each file against the signed index; the .dsc is checked once more below, and
    # dpkg-source checks the rest against it when unpacking.
    (cd "$cache/sources" && apt-get source -qq --download-only "$1=$version" >/dev/null)
    echo "$sum  $dsc" | sha256sum -c --quiet -
  fi
  echo "$dsc"
}

unpack() { # library folder -> source folder, fresh, with Debian's changes applied
  local dsc
  dsc=$(fetch "$1")
  rm -rf "$2/src"
  # dpkg-source checks every tarball against the .dsc. (It cannot check the signature where
  # the machine has no keyring for it; the .dsc's own checksum above stands for that.)
  dpkg-source -q -x "$dsc" "$2/src" >"$2/unpack.log" 2>&1 || {
    cat "$2/unpack.log" >&2
    exit 1
  }
  echo "$2/src"
}

declare -A key_of
# A library's key: its version and .dsc, its recipe (with the steps every recipe shares), the
# toolchain and the keys of what it is built on.
library_key() {
  local name=$1 deps dep text
  text="$(field "$name" 1) $(field "$name" 2 | cut -d' ' -f1)"
  text+=$(declare -f "build_${name//-/_}" cmake_build unpack)
  text+=" ${qt_host[*]}"
  text+=$(cat "$top/cmake/mingw-w64.cmake")
  deps=$(field "$name" 2 | cut -s -d' ' -f2-)
  for dep in $deps; do
    text+=" ${key_of[$dep]}"
  done
  key_of[$name]=$(printf '%s' "$text" | sha256sum | cut -c1-16)
}

folder_of() { echo "$cache/lib/$1-${key_of[$1]}"; }

built() { # folder -> whether it was built there (not copied from elsewhere)
  [ -f "$1/done" ] && [ "$(head -n 1 "$1/done")" = "$1" ]
}

# Runs a library's recipe in a fresh folder of its own; the libraries it is built on are found
# in theirs (the toolchain file takes a list of folders).
build() {
  local name=$1 dir deps dep roots=() start=$SECONDS
  dir=$(folder_of "$name")
  built "$dir" && return
  echo "== Windows: $name" >&2
  rm -rf "$dir"
  mkdir -p "$dir"
  # The toolchain file is copied: Qt's installed files name it.
  cp "$top/cmake/mingw-w64.cmake" "$dir/mingw-w64.cmake"
  deps=$(field "$name" 2 | cut -s -d' ' -f2-)
  for dep in $deps; do
    roots+=("$(folder_of "$dep")/prefix")
  done
  prefixes=$(IFS=';' && echo "${roots[*]}")
  cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$dir/mingw-w64.cmake"
         "-DPELLARINO_WINDOWS_PREFIX=$dir/prefix${prefixes:+;$prefixes}" -DCMAKE_INSTALL_PREFIX="$dir/prefix")
  dest="$dir/prefix"
  src=$(unpack "$name" "$dir")
  bin="$dir/build"
  "build_${name//-/_}"
  rm -rf "$dir/src" "$dir/build"
  printf '%s\n%s s\n' "$dir" "$((SECONDS - start))" >"$dir/done"
  echo "   $name: $((SECONDS - start)) s" >&2
}

qt_host=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

cmake_build() { # configure flags... : configures $src in $bin, builds and installs to $dest
  cmake -S "$src" -B "$bin" "${cross[@]}" "$@" >/dev/null
  cmake --build "$bin" -j "$jobs"
  cmake --install "$bin" >/dev/null
}

build_libjpeg_turbo() {
  cmake_build -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DREQUIRE_SIMD=ON
}

build_libsdl2() {
  cmake_build -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
}

build_libsdl2_mixer() {
  # The title music is an MP3: the mixer's own decoder, no outside codec library.
  cmake_build -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI_FLUIDSYNTH=OFF \
    -DSDL2MIXER_MIDI_TIMIDITY=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_GME=OFF
}

build_qt6_base() {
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
  cmake_build "${qt_host[@]}" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_direct2d=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_zstd=OFF -DFEATURE_androiddeployqt=OFF
}

build_zlib() {
  # A DLL of its own for libtiff (Qt keeps its own copy inside Qt6Core.dll). Debian's source
  # goes without the Windows version resource the MinGW build would add.
  sed -i 's/^if(MINGW)$/if(FALSE)/' "$src/CMakeLists.txt"
  cmake_build -DBUILD_SHARED_LIBS=ON
  rm -f "$dest"/lib/libzlibstatic.a
}

build_tiff() {
  # The codecs of photos and scans: JPEG and Deflate (with PackBits, LZW, CCITT fax built in);
  # no tools.
  cmake_build -DBUILD_SHARED_LIBS=ON -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dcxx=OFF -Djpeg=ON -Dzlib=ON -Dlibdeflate=OFF -Dpixarlog=ON -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
    -Djbig=OFF -Dlerc=OFF -Djpeg12=OFF
}

build_libwebp() {
  # The libraries Qt's reader needs (decoding, the container, animations); no tools. Without
  # threads: their imported target trips Qt 6.4's module build, and the reader decodes on one.
  cmake_build -DBUILD_SHARED_LIBS=ON -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=OFF
}

build_qt6_imageformats() {
  # The TIFF and WebP readers on the libraries above (the package takes only those two).
  cmake_build "${qt_host[@]}" -DCMAKE_PREFIX_PATH="$prefixes" \
    -DFEATURE_tiff=ON -DFEATURE_system_tiff=ON -DFEATURE_webp=ON -DFEATURE_system_webp=ON \
    -DFEATURE_jasper=OFF -DFEATURE_mng=OFF
}

build_dav1d() {
  cat >"$bin.cross" <<CROSS
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
ar = 'x86_64-w64-mingw32-ar'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'
nasm = 'nasm'
pkgconfig = 'false'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  meson setup "$bin" "$src" --cross-file "$bin.cross" --prefix "$dest" --buildtype release \
    --default-library shared -Denable_tools=false -Denable_tests=false -Denable_examples=false >/dev/null
  ninja -C "$bin" -j "$jobs" >/dev/null
  ninja -C "$bin" install >/dev/null
  rm -f "$bin.cross"
}

build_libheif() {
  # AVIF through dav1d only: no HEVC (libde265's source is not to be had here; HEIC goes
  # through Windows' own codecs), no encoders, no plug-ins loaded at run time.
  cmake_build -DBUILD_SHARED_LIBS=ON -DWITH_LIBDE265=OFF -DWITH_X265=OFF -DWITH_DAV1D=ON \
    -DWITH_AOM_DECODER=OFF -DWITH_AOM_ENCODER=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF \
    -DWITH_EXAMPLES=OFF -DENABLE_PLUGIN_LOADING=OFF
}

for l in "${libraries[@]}"; do
  read -r name _ <<<"$l"
  library_key "$name"
done

# The licences the unpacked game carries beside the libraries: each library's own, and those of
# the compiler's runtime.
copy_licenses() {
  local out="$1/licenses" name dsc tarball
  rm -rf "$out"
  mkdir -p "$out/mingw-w64"
  # library, folder in Lizenzen\, the members of its original tarball that are its licence
  local texts=(
    "libjpeg-turbo libjpeg-turbo */LICENSE.md */README.ijg"
    "libsdl2 SDL2 */LICENSE.txt"
    "libsdl2-mixer SDL2_mixer */LICENSE.txt"
    "zlib zlib */LICENSE"
    "tiff libtiff */LICENSE.md"
    "libwebp libwebp */COPYING */PATENTS"
    "dav1d dav1d */COPYING"
    "libheif libheif */COPYING"
  )
  for entry in "${texts[@]}" "qt6-base Qt */LICENSES/*"; do
    read -r -a f <<<"$entry"
    name=${f[0]}
    dsc=$(fetch "$name")
    tarball=$(files_of_dsc "$dsc" | grep -E '\.orig\.tar\.[a-z0-9]+$')
    mkdir -p "$out/${f[1]}"
    tar -xf "$tarball" -C "$out/${f[1]}" --strip-components=1 --wildcards "${f[@]:2}"
  done
  # Qt's texts at the top of its folder (Qt's image readers have the same).
  (cd "$out/Qt" && mv LICENSES/* . && rmdir LICENSES)
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$out/mingw-w64/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$out/mingw-w64/mingw-w64.txt"
}

# The notices of the libraries Qt builds into its DLLs (this build takes Qt's bundled zlib,
# libpng, FreeType, HarfBuzz and PCRE2, and Qt Core and Gui carry more of them), each with Qt's
# record of its version and licence (qt_attribution.json), beside Qt's own licences.
copy_qt_notices() {
  local out="$1/licenses/Qt/3rdparty" tarball members
  local bundled="zlib|libpng|freetype|harfbuzz-ng|pcre2|double-conversion|md4c|tinycbor|pixman|icc|easing|blake2|sha3|rfc6234|md4|md5|sha1"
  mkdir -p "$out"
  tarball=$(files_of_dsc "$(fetch qt6-base)" | grep -E '\.orig\.tar\.[a-z0-9]+$')
  # Only what the tarball holds: tar fails on a name it does not find.
  members=$(tar -tf "$tarball" | grep -E "^[^/]+/src/3rdparty/($bundled)/([^/]*(LICEN[CS]E|COPYING)[^/]*|qt_attribution\.json)$")
  # shellcheck disable=SC2086
  tar -xf "$tarball" -C "$out" --strip-components=3 $members
}

joined_key=$(for l in "${libraries[@]}"; do read -r name _ <<<"$l"; echo "${key_of[$name]}"; done
             declare -f copy_licenses copy_qt_notices)
joined_key=$(printf '%s' "$joined_key" | sha256sum | cut -c1-16)
prefix="$cache/joined-$joined_key/prefix"
case "${1:-}" in
  --prefix)
    echo "$prefix"
    exit 0 ;;
  --sources)
    for l in "${libraries[@]}"; do
      read -r name _ <<<"$l"
      fetch "$name" >/dev/null
    done
    exit 0 ;;
  --source-files)
    for l in "${libraries[@]}"; do
      read -r name _ <<<"$l"
      files_of_dsc "$(fetch "$name")"
    done
    exit 0 ;;
esac

for l in "${libraries[@]}"; do
  read -r name _ <<<"$l"
  build "$name"
done

# One folder for the game's build: every library's files as hard links, and the licences.
joined=$(dirname "$prefix")
if ! built "$joined"; then
  rm -rf "$joined"
  mkdir -p "$prefix"
  for l in "${libraries[@]}"; do
    read -r name _ <<<"$l"
    cp -al "$(folder_of "$name")/prefix/." "$prefix/"
  done
  copy_licenses "$prefix"
  copy_qt_notices "$prefix"
  echo "$joined" >"$joined/done"
fi
echo "$prefix"
