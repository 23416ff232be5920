#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test,
# builds the optimised program and benchmarks (the optimiser finds warnings a debug build does not),
# then fuzzes the readers of what peers send (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan
# A test that fails is run once more before it counts as failed: the cloud transfer tests sometimes
# wait in vain for a download through the object store when the machine is loaded (being traced).
ctest --preset asan-ubsan --repeat until-pass:2
cmake --preset release >/dev/null
cmake --build --preset release
bash scripts/fuzz.sh
