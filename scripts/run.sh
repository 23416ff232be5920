#!/usr/bin/env bash
# Installs what is needed, builds Quillmoss (Release) and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/src/app/quillmoss "$@"
