#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Synthesises the title music: "Alle meine Entchen", a traditional German children's song
# (public domain), played as plucked notes with sox and encoded as MP3 with lame.
#   make_music.sh <output.mp3>
set -euo pipefail
out=${1:?usage: make_music.sh <output.mp3>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

beat=0.32
# note:beats
tune="C4:1 D4:1 E4:1 F4:1 G4:2 G4:2 A4:1 A4:1 A4:1 A4:1 G4:4 A4:1 A4:1 A4:1 A4:1 G4:4
F4:1 F4:1 F4:1 F4:1 E4:2 E4:2 D4:1 D4:1 D4:1 D4:1 C4:4"
i=0
files=()
for item in $tune; do
  note=${item%%:*}
  beats=${item##*:}
  len=$(echo "$beat * $beats" | bc -l)
  f=$(printf '%s/n%03d.wav' "$work" "$i")
  sox -q -n -r 44100 -c 2 "$f" synth "$len" pluck "$note" synth "$len" sine mix "$note" fade 0.005 "$len" 0.08 vol 0.6
  files+=("$f")
  i=$((i + 1))
done
sox -q "${files[@]}" "$work/tune.wav" reverb 30 gain -n -3
lame --quiet -b 96 "$work/tune.wav" "$out"
