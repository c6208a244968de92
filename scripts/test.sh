#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the libFuzzer targets for a bounded time (scripts/fuzz.sh, clang),
#   2. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer with leak checks, and
#      the thread test and the two sync tests under ThreadSanitizer (scripts/sanitize.sh),
#   3. the whole suite on the normal build, last, so the output ends with ctest's summary.
# Every test runs offscreen inside a private D-Bus session with its own keyring and home folder
# (scripts/in-test-session.sh). TIDORA_QUICK=1 skips steps 1 and 2.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
start=$SECONDS
cmake --preset normal >/dev/null
cmake --build --preset normal
echo "test.sh: normal build $((SECONDS - start)) s"

failed=()
if [ "${TIDORA_QUICK:-0}" != 1 ]; then
  step=$SECONDS
  ./scripts/fuzz.sh || failed+=(fuzzing)
  echo "test.sh: fuzzing $((SECONDS - step)) s"
  step=$SECONDS
  ./scripts/sanitize.sh || failed+=(sanitizers)
  echo "test.sh: sanitizer runs $((SECONDS - step)) s"
fi
if ((${#failed[@]})); then
  echo "test.sh: FAILED: ${failed[*]} (see above)"
fi
echo "test.sh: $((SECONDS - start)) s so far; the normal test run follows"
set +e
./scripts/in-test-session.sh ctest --test-dir build --output-on-failure
rc=$?
set -e
if [ "$rc" -eq 0 ] && ((${#failed[@]})); then
  rc=1
fi
exit "$rc"
