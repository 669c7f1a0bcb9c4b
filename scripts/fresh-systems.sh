#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds and plays the game on fresh minimal systems, as a new user and a packager would meet it:
#
#  1. Debian 12, minimal (mmdebstrap --variant=apt, with sudo and useradd), the repository copied into the home
#     folder of an ordinary user who may use sudo. As that user, `bash scripts/play.sh` must
#     install what is missing, build and start the game; its window is closed as its close box
#     does and the game must end with exit code 0, its settings stored. Then `bash
#     scripts/package.sh` makes the .deb there.
#  2. Debian 13, minimal: that .deb installed with `apt install ./pellarino_….deb` (without
#     recommended packages, so its Depends alone must do), and the game started from the menu's
#     command and closed in the same way.
#
# A package missing from scripts/setup.sh's lists, or from the package's Depends, fails the stage.
# Both systems are made from apt's own configured sources (the suite changed for Debian 13) and
# thrown away afterwards. The game's window goes to an Xvfb of this script's own; the systems
# share this machine's network, so the game reaches it through its abstract socket.
#   fresh-systems.sh [folder for the screenshots and logs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
user=eltern

# The hooks below run inside mmdebstrap with the new system's root folder as their argument.
if [ "${1:-}" = --in-debian12 ] || [ "${1:-}" = --in-debian13 ]; then
  stage=$1 root=$2 out=$3
  # A command run in the new system as its ordinary user, in a new user's environment.
  as_user=(chroot "$root" runuser -u "$user" -- env -i HOME="/home/$user" USER="$user" LOGNAME="$user" SHELL=/bin/bash
           PATH=/usr/local/bin:/usr/bin:/bin:/usr/games LANG=C.UTF-8 DISPLAY="$DISPLAY")
  chroot "$root" useradd --create-home --shell /bin/bash "$user"
  printf '%s ALL=(ALL) NOPASSWD:ALL\n' "$user" >"$root/etc/sudoers.d/$user"
  chmod 440 "$root/etc/sudoers.d/$user"
  settings="$root/home/$user/.config/Arvelstad/Pellarino.reg"
  if [ $stage = --in-debian12 ]; then
    mkdir "$root/home/$user/pellarino"
    tar -xf "$out/repository.tar" -C "$root/home/$user/pellarino"
    chroot "$root" chown -R "$user:" "/home/$user/pellarino"
    echo "== Debian 12: bash scripts/play.sh"
    /usr/bin/python3 "$top/tests/fresh/start_and_close.py" --patience 3600 --shot "$out/debian12.png" --log "$out/play.log" -- \
      "${as_user[@]}" bash -c 'cd ~/pellarino && bash scripts/play.sh'
    grep -q '"Width"=dword:' "$settings" || { echo "the game stored no settings"; exit 1; }
    echo "== Debian 12: bash scripts/package.sh"
    "${as_user[@]}" bash -c 'cd ~/pellarino && bash scripts/package.sh' >"$out/package.log" 2>&1 ||
      { tail -n 40 "$out/package.log"; exit 1; }
    cp "$root/home/$user/pellarino/build-package/"pellarino_*.deb "$out/"
  else
    deb=$(cd "$out" && ls pellarino_*.deb)
    cp "$out/$deb" "$root/tmp/"
    echo "== Debian 13: apt install ./$deb"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "/tmp/$deb" \
      >"$out/install.log" 2>&1 || { tail -n 40 "$out/install.log"; exit 1; }
    echo "== Debian 13: pellarino"
    /usr/bin/python3 "$top/tests/fresh/start_and_close.py" --patience 120 --shot "$out/debian13.png" --log "$out/debian13.log" -- "${as_user[@]}" pellarino
    grep -q '"Width"=dword:' "$settings" || { echo "the game stored no settings"; exit 1; }
  fi
  exit 0
fi

out=${1:-$(mktemp -d /tmp/pellarino-fresh.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# apt's own configured sources of this Debian 12 machine, one file per source file, with the
# suite names changed for the system asked for: bookworm, bookworm-updates, bookworm-security.
sources_for() { # suite -> the files' paths, one per line
  local suite=$1 list parts file n=0
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  mkdir -p "$out/sources-$suite"
  for file in "$list" "$parts"/*.list "$parts"/*.sources; do
    [ -f "$file" ] && grep -qw bookworm "$file" || continue
    n=$((n + 1))
    sed "s/\bbookworm\b/$suite/g" "$file" >"$out/sources-$suite/$n-${file##*/}"
    echo "$out/sources-$suite/$n-${file##*/}"
  done
}

fresh() { # suite stage : a minimal system of that suite, the stage run in it, then thrown away
  local suite=$1 stage=$2 sources
  mapfile -t sources < <(sources_for "$suite")
  [ ${#sources[@]} -gt 0 ] || { echo "apt names no source for bookworm"; exit 1; }
  # The hook runs with this script's environment: DISPLAY is the Xvfb below.
  "${sudo[@]}" env DISPLAY="$DISPLAY" mmdebstrap --quiet --mode=root --variant=apt --include=sudo,passwd \
    --customize-hook="bash '$top/scripts/fresh-systems.sh' $stage \"\$1\" '$out'" \
    "$suite" /dev/null "${sources[@]}"
}

# The repository as a clone holds it: the tracked files, as they are in the working tree.
(cd "$top" && git ls-files -z | tar --null --ignore-failed-read -T - -cf "$out/repository.tar")
rm -f "$out"/pellarino_*.deb

rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 300); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$out/display")"

start=$SECONDS
fresh bookworm --in-debian12
echo "   Debian 12: $((SECONDS - start)) s"
start=$SECONDS
fresh trixie --in-debian13
echo "   Debian 13: $((SECONDS - start)) s"
