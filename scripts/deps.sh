#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when they are present.
set -euo pipefail
PKGS=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  qtkeychain-qt6-dev libsecret-1-0
  libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev
  dbus gnome-keyring
  python3-pyftpdlib python3-openssl python3-dbus python3-icalendar libical-dev openssl
  radicale python3-caldav xandikos
  poppler-utils fonts-dejavu-core qpdf
  xdg-utils file
  desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format-14 lld
  qt6-translations-l10n
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
