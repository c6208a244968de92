#!/usr/bin/env bash
# One libFuzzer target, in one of two modes. Usage: run_fuzzer.sh MODE BINARY CORPUS_DIR ARTIFACT_DIR
#
#   replay   runs every input of the committed corpus once (seconds). Fails on a crash, a hang
#            (-timeout), a leak, a sanitizer report or a broken property: the gate.
#   explore  fuzzes for TIDORA_FUZZ_SECONDS seconds (default 30), starting from the corpus and
#            writing into it: new inputs that reach new code, and every input that fails
#            (crash-*, leak-*, timeout-*, oom-*), go into CORPUS_DIR, where the next replay runs
#            them. It goes on after a failure (libFuzzer's fork mode) and ends with exit 0 either
#            way: what it found is printed (and added to ARTIFACT_DIR/findings.log), and it fails
#            the next replay, not this run.
set -uo pipefail
mode=$1 bin=$2 corpus=$3 artifacts=$4
name=$(basename "$bin")
mkdir -p "$artifacts" "$corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
limits=(-timeout=10 -rss_limit_mb=2048 -max_len=8192)

failing_inputs() {
  find "$corpus" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -printf '%f\n' | sort
}

case "$mode" in
replay)
  log="$artifacts/$name.replay.log"
  # -runs=0: the corpus is read and run, nothing more. A failing input gets a copy in artifacts.
  "$bin" "${limits[@]}" -runs=0 -artifact_prefix="$artifacts/$name-" "$corpus" >"$log" 2>&1
  rc=$?
  count=$(find "$corpus" -maxdepth 1 -type f | wc -l)
  echo "$name: replayed $count inputs, exit $rc"
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "$name: an input of $corpus fails (copy under $artifacts/$name-*)"
  fi
  exit "$rc"
  ;;
explore)
  seconds=${TIDORA_FUZZ_SECONDS:-30}
  log="$artifacts/$name.explore.log"
  before_inputs=$(find "$corpus" -maxdepth 1 -type f | wc -l)
  before_failing=$(failing_inputs)
  "$bin" "${limits[@]}" -max_total_time="$seconds" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -print_final_stats=1 -artifact_prefix="$corpus/" "$corpus" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -1)
  new_inputs=$(($(find "$corpus" -maxdepth 1 -type f | wc -l) - before_inputs))
  echo "$name: ${runs:-0} inputs in ${seconds} s, $new_inputs new in $corpus, exit $rc"
  echo "$name ${runs:-0} $seconds $rc" >>"$artifacts/figures.txt"
  found=$(comm -13 <(echo "$before_failing") <(failing_inputs) | sed '/^$/d')
  if [ -n "$found" ]; then
    {
      echo "=================================================================="
      echo "$name: NEW FAILING INPUT(S), saved in $corpus (the next replay fails on them):"
      echo "$found" | sed 's/^/  /'
      echo "------------------------------------------------------------------"
      # Fork mode keeps the children's reports to themselves: the first input run again shows one.
      first=$(echo "$found" | head -1)
      echo "$name $corpus/$first:"
      "$bin" "${limits[@]}" "$corpus/$first" 2>&1 \
        | grep -m1 -A12 -E '^==[0-9]+==ERROR|runtime error|property failed|ALARM|out-of-memory'
      echo "=================================================================="
    } | tee -a "$artifacts/findings.log"
  elif [ "$rc" -ne 0 ]; then
    # The fuzzer itself stopped early without leaving an input: worth a look, not a failure.
    echo "$name: the exploration ended with exit $rc and no failing input; see $log"
    tail -n 20 "$log"
  fi
  exit 0
  ;;
*)
  echo "usage: run_fuzzer.sh replay|explore BINARY CORPUS_DIR ARTIFACT_DIR" >&2
  exit 2
  ;;
esac
