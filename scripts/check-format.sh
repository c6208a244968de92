#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from what clang-format-14 makes of it (.clang-format).
# Usage: check-format.sh [tree]   (default: this checkout). In a git checkout the tracked .cpp and
# .h files are checked; elsewhere every .cpp and .h outside the build folders.
set -euo pipefail
tree=${1:-"$(dirname "$0")/.."}
cd "$tree"
files=()
if [ -d .git ] && git ls-files --error-unmatch .clang-format >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if ((${#files[@]} == 0)); then
  echo "check-format.sh: no C++ files under $PWD" >&2
  exit 1
fi
if ! clang-format-14 --dry-run --Werror "${files[@]}"; then
  echo "check-format.sh: run clang-format-14 -i on the files above" >&2
  exit 1
fi
echo "check-format.sh: ${#files[@]} files formatted"
