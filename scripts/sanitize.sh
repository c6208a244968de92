#!/usr/bin/env bash
# Two sanitizer runs, each ending with ctest's summary line; non-zero when either fails.
#  1. build-asan: the whole project with AddressSanitizer + UndefinedBehaviorSanitizer
#     (-DTIDORA_SANITIZE=ON) and every test that runs native code of ours (all but the ones
#     labelled "script") inside scripts/in-test-session.sh, leaks checked, two at a time.
#  2. build-tsan: the core and the thread tests with ThreadSanitizer: the thread test (log from
#     several threads, update-check workers, the writer), the calendar feed's follower (its
#     worker, and the writers' error texts while the language switches) and the FTP and CalDAV
#     sync tests (each step's network part on a worker, its result back on the event loop).
#     die_after_fork=0: the sync tests start their local servers through QProcess, whose child
#     runs another program at once.
# TIDORA_SANITIZE_ONLY=asan or =tsan runs one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
only=${TIDORA_SANITIZE_ONLY:-}
here=$PWD
rc=0

if [ "$only" != tsan ]; then
  start=$SECONDS
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  built=$SECONDS
  # No strict_string_checks: libcurl (a system library, not instrumented) hands strtol reply
  # buffers that are not NUL-terminated, which that check reports inside libcurl itself.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
  # A copy every user can read: one test starts the program as an unprivileged user, and the
  # checkout may sit in a folder only root can enter.
  supp=$(mktemp /tmp/tidora-lsan.XXXXXX)
  trap 'rm -f "$supp"' EXIT
  cp scripts/lsan.supp "$supp"
  chmod 644 "$supp"
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  set +e
  ./scripts/in-test-session.sh ctest --test-dir build-asan --output-on-failure -j 2 -LE script --no-label-summary | tee build-asan/ctest.log
  asan_rc=${PIPESTATUS[0]}
  set -e
  echo "sanitize.sh asan: build $((built - start)) s, tests $((SECONDS - built)) s"
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
  [ "$asan_rc" -eq 0 ] || rc=$asan_rc
fi

if [ "$only" != asan ]; then
  start=$SECONDS
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan
  built=$SECONDS
  set +e
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$here/scripts/tsan.supp" \
    ./scripts/in-test-session.sh ctest --test-dir build-tsan \
    -R '^(tst_reliability_threads|tst_model_feed_follower|tst_net_ftp_sync|tst_net_caldav_sync)$' --output-on-failure \
    --no-label-summary \
    | tee build-tsan/ctest.log
  tsan_rc=${PIPESTATUS[0]}
  set -e
  echo "sanitize.sh tsan: build $((built - start)) s, tests $((SECONDS - built)) s"
  [ "$tsan_rc" -eq 0 ] || rc=$tsan_rc
fi

# The summary lines last, as ctest printed them.
for log in build-asan/ctest.log build-tsan/ctest.log; do
  if [ -f "$log" ] && { [ -z "$only" ] || [[ $log == *"$only"* ]]; }; then
    grep -E 'tests passed|tests failed' "$log" | tail -1
  fi
done
exit "$rc"
