#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test inside a private D-Bus session
# with an unlocked keyring, offscreen Qt and a throw-away home folder. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDORA_WERROR=ON >/dev/null
cmake --build build
exec ./scripts/in-test-session.sh ctest --test-dir build --output-on-failure "$@"
