#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs each over its committed corpus (fuzz/corpus/<target>) for
# TIDORA_FUZZ_SECONDS seconds (default 30), TIDORA_FUZZ_JOBS at a time (default 2). Fails on any
# crash, hang, leak or sanitizer report; ends with ctest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
start=$SECONDS
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
built=$SECONDS
artifacts=build-fuzz/fuzz/artifacts
rm -f "$artifacts/figures.txt"
set +e
ctest --test-dir build-fuzz/fuzz -j "${TIDORA_FUZZ_JOBS:-2}" --output-on-failure | tee build-fuzz/fuzz/ctest.log
rc=${PIPESTATUS[0]}
set -e
if [ -f "$artifacts/figures.txt" ]; then
  awk '{ n += $2; t += $3 } END { printf "fuzzing: %d targets, %d inputs, %d s of fuzzing\n", NR, n, t }' \
    "$artifacts/figures.txt"
fi
echo "fuzz.sh: build $((built - start)) s, fuzzing $((SECONDS - built)) s"
grep -E 'tests passed|tests failed' build-fuzz/fuzz/ctest.log | tail -1
exit "$rc"
