#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in the sample game folder data/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target pellarino
cd "$top/data"
exec "$top/build/src/app/pellarino"
