#!/usr/bin/env bash
# Runs a command with a private home, runtime folder, D-Bus session bus and unlocked keyring,
# offscreen Qt and a pinned locale; everything started here is stopped afterwards.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export TIDORA_IN_SESSION_CMD="$(printf '%q ' "$@")"
exec dbus-run-session -- bash -c '
  echo -n tidora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  set +e
  eval "$TIDORA_IN_SESSION_CMD"
  rc=$?
  pkill -u "$(id -u)" -f "gnome-keyring-daemon --unlock --components=secrets" >/dev/null 2>&1
  exit $rc'
