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
# The bus daemon's own complaints (fd limits as root) stay out of the test output.
printf '#!/bin/sh\nexec dbus-daemon "$@" 2>/dev/null\n' >"$scratch/dbus-daemon"
chmod +x "$scratch/dbus-daemon"
dbus-run-session --dbus-daemon="$scratch/dbus-daemon" -- bash -c '
  # The keyring runs in the foreground of this shell so that it is stopped by its own PID.
  printf tidora-test | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
      | grep -q "boolean true" && break
    sleep 0.1
  done
  set +e
  eval "$TIDORA_IN_SESSION_CMD"
  rc=$?
  kill "$keyring" 2>/dev/null
  wait "$keyring" 2>/dev/null
  exit $rc'
