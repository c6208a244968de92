#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the libFuzzer targets for a bounded time (scripts/fuzz.sh, clang),
#   2. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer with leak checks, and
#      the thread test and the two sync tests under ThreadSanitizer (scripts/sanitize.sh),
#   3. the whole suite on the normal build, two tests at a time (the tests labelled "timing" one
#      at a time: they hold a ctest resource lock), last, so the output ends with ctest's summary.
# Every test runs offscreen inside a private D-Bus session with its own keyring and home folder
# (scripts/in-test-session.sh). TIDORA_QUICK=1 skips steps 1 and 2. Each phase prints its time,
# and the times of all of them are printed again before the summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
start=$SECONDS
times=()
# phase <name> <start>: records and prints how long a phase took.
phase() {
  times+=("$1 $((SECONDS - $2)) s")
  echo "test.sh: $1 $((SECONDS - $2)) s"
}
cmake --preset normal >/dev/null
cmake --build --preset normal
phase "normal build" "$start"

failed=()
if [ "${TIDORA_QUICK:-0}" != 1 ]; then
  step=$SECONDS
  ./scripts/fuzz.sh || failed+=(fuzzing)
  phase "fuzzing (build + replay + exploration)" "$step"
  step=$SECONDS
  ./scripts/sanitize.sh || failed+=(sanitizers)
  phase "sanitizer runs (builds + tests)" "$step"
fi
if ((${#failed[@]})); then
  echo "test.sh: FAILED: ${failed[*]} (see above)"
fi
echo "test.sh: $((SECONDS - start)) s so far; the normal test run follows"
step=$SECONDS
log=build/ctest.log
set +e
./scripts/in-test-session.sh ctest --test-dir build --output-on-failure -j 2 --no-label-summary \
  | tee "$log"
rc=${PIPESTATUS[0]}
set -e
phase "normal test run" "$step"
echo
printf 'test.sh: %s\n' "${times[@]}" "whole command $((SECONDS - start)) s"
if ((${#failed[@]})); then
  echo "test.sh: FAILED: ${failed[*]} (see above)"
fi
if [ "$rc" -eq 0 ] && ((${#failed[@]})); then
  rc=1
fi
# The normal run's summary last, as ctest printed it.
sed -n '/tests passed\|tests failed/,$p' "$log"
exit "$rc"
