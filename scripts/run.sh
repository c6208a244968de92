#!/usr/bin/env bash
# Installs what is missing, builds Tidora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset normal >/dev/null
cmake --build --preset app
exec ./build/tidora "$@"
