#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz, then, TIDORA_FUZZ_JOBS targets at a time (default 2):
#   1. the gate: replays every committed input of fuzz/corpus/<target> once (seconds). A crash,
#      hang, leak, sanitizer report or broken property on a known input fails the script.
#   2. the exploration: fuzzes each target for TIDORA_FUZZ_SECONDS seconds (default 30), starting
#      from its corpus and saving into it both the new inputs that reach new code and any input
#      that fails (crash-*, leak-*, timeout-*, oom-*). A failing input it finds is printed loudly
#      at the end, but does not fail this run: it is in the corpus now, so the next run's replay
#      fails on it until the fault is mended. Commit the inputs worth keeping.
# Exits with the gate's result; ends with its ctest summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
start=$SECONDS
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
built=$SECONDS
artifacts=build-fuzz/fuzz/artifacts
jobs=${TIDORA_FUZZ_JOBS:-2}
mkdir -p "$artifacts"
rm -f "$artifacts/figures.txt" "$artifacts/findings.log"
set +e
ctest --test-dir build-fuzz/fuzz -LE explore -j "$jobs" --output-on-failure \
  | tee build-fuzz/fuzz/ctest.log
rc=${PIPESTATUS[0]}
replayed=$SECONDS
ctest --test-dir build-fuzz/fuzz -L explore -j "$jobs" --output-on-failure \
  >build-fuzz/fuzz/explore.log
set -e
if [ -f "$artifacts/figures.txt" ]; then
  awk '{ n += $2; t += $3 } END { printf "fuzzing: %d targets, %d inputs, %d s of fuzzing\n", NR, n, t }' \
    "$artifacts/figures.txt"
fi
if [ -s "$artifacts/findings.log" ]; then
  echo
  echo "fuzz.sh: THE EXPLORATION FOUND FAILING INPUTS (not a failure of this run; the next"
  echo "fuzz.sh: run's replay fails on them until they are mended):"
  cat "$artifacts/findings.log"
  echo
fi
echo "fuzz.sh: build $((built - start)) s, replay $((replayed - built)) s," \
  "exploration $((SECONDS - replayed)) s"
grep -E 'tests passed|tests failed' build-fuzz/fuzz/ctest.log | tail -1
exit "$rc"
