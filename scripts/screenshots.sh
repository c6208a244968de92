#!/usr/bin/env bash
# Writes the pictures of docs/screenshots/ from the real program: the list, the task popup, the
# drawer, the options, information and calendar server tabs and the deadline wizard, in Italian
# and English (United States), each with its own date form, on light and dark palettes, and all
# of them again at twice the pixel density (English, light).
# Offscreen, on a pinned day, with a throw-away home folder.
# Rerun it whenever the window changes, and commit the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset normal >/dev/null
cmake --build build -j2 --target tidora_screenshots
out=docs/screenshots
mkdir -p "$out"
rm -f "$out"/*.png

shoot() { # language palette [suffix], with the environment's scale
  local lang=$1 palette=$2 suffix=${3:-} home locale
  home=$(mktemp -d)
  mkdir -m 700 "$home/run"
  if [ "$lang" = it ]; then locale=it_IT.UTF-8; else locale=en_US.UTF-8; fi
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" XDG_RUNTIME_DIR="$home/run" TMP="$home" TMPDIR="$home" \
    XDG_DOCUMENTS_DIR="$home/Documents" \
    LC_ALL="$locale" LANG="$locale" LANGUAGE="$lang" QT_QPA_PLATFORM=offscreen \
    ./build/tools/screenshots/tidora_screenshots "$out" "$lang" "$palette" "$suffix"
  rm -rf "$home"
}

for lang in en it; do
  for palette in light dark; do
    shoot "$lang" "$palette"
  done
done
QT_SCALE_FACTOR=2 shoot en light "@2x"
