#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time, starting from its committed corpus (read only:
# new inputs go to a scratch folder). Fails on a crash, a hang (-timeout), a leak, a sanitizer
# report or a broken property. Usage: run_fuzzer.sh BINARY CORPUS_DIR ARTIFACT_DIR
set -uo pipefail
bin=$1 corpus=$2 artifacts=$3
seconds=${TIDORA_FUZZ_SECONDS:-30}
name=$(basename "$bin")
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log="$artifacts/$name.log"
"$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "$corpus" >"$log" 2>&1
rc=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
echo "$name: ${runs:-0} inputs in ${seconds} s, exit $rc"
echo "$name ${runs:-0} $seconds $rc" >>"$artifacts/figures.txt"
if [ "$rc" -ne 0 ]; then
  tail -n 60 "$log"
  echo "the input that failed is kept under $artifacts/$name-*"
fi
exit "$rc"
