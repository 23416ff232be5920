#!/usr/bin/env bash
# Installs s3rver from npm into PREFIX once (several test processes may ask at the same time).
#   install.sh PREFIX  → prints the path of the s3rver program
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$prefix"
exec 9>"$prefix/.install.lock"
flock 9
if ! cmp -s "$here/package.json" "$prefix/package.json" || [[ ! -x "$prefix/node_modules/.bin/s3rver" ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$prefix/"
  echo "installing s3rver from the npm registry into $prefix" >&2
  # Without a network npm would retry for minutes: one try, a bounded wait, and a word on failure.
  if ! timeout 300 npm ci --prefix "$prefix" --no-audit --no-fund --loglevel=error --fetch-retries=0 \
    --fetch-timeout=30000 >&2; then
    echo "s3rver cannot be installed: npm ci failed (is the npm registry reachable?)" >&2
    exit 1
  fi
fi
echo "$prefix/node_modules/.bin/s3rver"
