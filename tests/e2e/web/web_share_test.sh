#!/usr/bin/env bash
# The web-share page in a real browser: Debian's chromium, headless, driven by playwright-core
# (installed from npm into the build folder; it never downloads a browser of its own).
# Exits 77 (skipped) only when chromium, node or npm is not installed.
#   web_share_test.sh <harness> <build dir> [driver script, default web_share_e2e.cjs]
set -euo pipefail
harness=$1
build_dir=$2
driver=${3:-web_share_e2e.cjs}
here=$(cd "$(dirname "$0")" && pwd)
chromium=/usr/bin/chromium

for tool in "$chromium" node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

prefix="$build_dir/e2e-node"
mkdir -p "$prefix"
if ! cmp -s "$here/package.json" "$prefix/package.json" || [[ ! -d "$prefix/node_modules/playwright-core" ]]; then
  cp "$here/package.json" "$prefix/package.json"
  [[ -f "$here/package-lock.json" ]] && cp "$here/package-lock.json" "$prefix/package-lock.json"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$prefix" --no-audit --no-fund --silent
fi

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
exec node "$here/$driver" "$harness" "$prefix" "$build_dir/artifacts/web-share" "$chromium"
