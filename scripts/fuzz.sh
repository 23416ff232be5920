#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each one over its seed inputs and then for a
# bounded time. Any crash, leak, sanitizer report or input slower than the time-out fails.
# QUILLMOSS_FUZZ_SECONDS sets the time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seconds="${QUILLMOSS_FUZZ_SECONDS:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Inputs that failed are kept here so they can be replayed and added to the seeds.
artifacts="$PWD/build/fuzz/artifacts"
mkdir -p "$artifacts"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

failed=0
for source in fuzz/fuzz_*.cpp; do
  name="$(basename "$source" .cpp)"
  # The fuzzer adds what it finds to its first corpus folder: work on a copy, not on the seeds.
  mkdir -p "$work/$name"
  cp fuzz/corpus/"$name"/* "$work/$name/"
  echo "== $name (${seconds}s)"
  if ! "build/fuzz/fuzz/$name" -dict="fuzz/dict/$name.dict" -max_total_time="$seconds" -timeout=5 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work/$name" \
      >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    echo "!! $name failed; the input is in $artifacts"
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$work/$name.log" | sed "s/^/   /"
  fi
done
exit "$failed"
