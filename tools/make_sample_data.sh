#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes everything in data/ and the about window's picture anew. Needs a built tree (build/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rm -rf "$top/data/Bilder" "$top/data/Bilderliste.TXT"
QT_QPA_PLATFORM=offscreen "$build/tools/make_pictures" "$top/data" "$top/src/ui/resources/ProgramIcon.jpg"
"$top/tools/make_music.sh" "$top/data/Titelmusik.mp3"
