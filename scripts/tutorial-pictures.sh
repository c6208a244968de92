#!/usr/bin/env bash
# Draws the tutorial's pages of resources/images/tutorial/<lang>/ from the real window, in
# Italian and English (each with its own date form), offscreen, on a pinned day, with a
# throw-away home folder. Rerun it whenever the window changes, and commit the pictures:
# tst_resources_tutorial_pictures fails while they lag behind the window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset normal >/dev/null
cmake --build build -j2 --target tidora_screenshots

for lang in it en; do
  home=$(mktemp -d)
  mkdir -m 700 "$home/run"
  out=resources/images/tutorial/$lang
  mkdir -p "$out"
  rm -f "$out"/*.png
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" XDG_RUNTIME_DIR="$home/run" TMP="$home" TMPDIR="$home" \
    XDG_DOCUMENTS_DIR="$home/Documents" QT_QPA_PLATFORM=offscreen \
    ./build/tools/screenshots/tidora_screenshots --tutorial "$out" "$lang"
  rm -rf "$home"
done
