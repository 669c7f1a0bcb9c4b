#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks what is installed and packaged: the desktop entry, the metainfo and the man page of an
# installed tree, then builds the .deb, runs lintian on it and unpacks it for the system tests.
#   check_package.sh <build folder> <installed prefix> <folder to unpack the .deb into>
set -euo pipefail
build=$1 stage=$2 debroot=$3

echo "== desktop entry"
desktop-file-validate "$stage/share/applications/io.github.arvelstad.pellarino.desktop"
echo "== metainfo"
appstreamcli validate --no-net --pedantic "$stage"/share/metainfo/*.metainfo.xml
echo "== man page"
warnings=$(MANWIDTH=80 man --warnings -l "$stage/share/man/man6/pellarino.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }

echo "== package"
rm -f "$build"/pellarino_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pellarino_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | grep -v '/pellarino/Bilder/.' 
echo "== lintian"
lintian --fail-on error --allow-root "$deb"
# Built with Debian's hardening: no hardening-no-* tag, not even as information.
if lintian -I --allow-root "$deb" | grep -E 'hardening-no-'; then
  echo "the package lacks hardening"
  exit 1
fi

echo "== libraries loaded by name"
# Loaded with dlopen, so not found by the package's dependency scan: named in Depends by hand.
depends=$(dpkg-deb --field "$deb" Depends)
for library in libsdl2-mixer-2.0-0 libsdl2-2.0-0 libheif1; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done

rm -rf "$debroot"
dpkg-deb -x "$deb" "$debroot"

echo "== paths named in the man page"
# Every absolute path the installed man page names is one the package installs.
missing=0
for path in $(zcat "$debroot"/usr/share/man/man6/pellarino.6.gz | grep -oE '(^|[[:space:]])/[A-Za-z0-9_./-]+' | tr -d ' \t'); do
  if [ -e "$debroot$path" ]; then
    echo "$path"
  else
    echo "the man page names $path, which the package does not install"
    missing=1
  fi
done
[ "$missing" -eq 0 ]
