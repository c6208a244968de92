#!/usr/bin/env bash
# The format check fails on a badly formatted file and passes once clang-format has run on it.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$(dirname "$check")/../.clang-format" "$tree/"
printf 'int  f( ){return 1;}\n' >"$tree/bad.cpp"
if "$check" "$tree" >/dev/null 2>&1; then
  echo "FAIL: an unformatted file passed the check"
  exit 1
fi
clang-format-14 -i "$tree/bad.cpp"
if ! "$check" "$tree" >/dev/null 2>&1; then
  echo "FAIL: the formatted file failed the check"
  exit 1
fi
echo "PASS: the check tells a formatted tree from an unformatted one"
