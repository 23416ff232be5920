#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test,
# builds the optimised program and stand-in backend (the optimiser finds warnings a debug build does
# not; the benchmarks were already compiled with the sanitizers), then fuzzes the readers of what
# peers send (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan
ctest --preset asan-ubsan
cmake --preset release >/dev/null
cmake --build --preset release --target quillmoss quillmoss-backend
bash scripts/fuzz.sh
