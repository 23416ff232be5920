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
  npm ci --prefix "$prefix" --no-audit --no-fund --silent >&2
fi
echo "$prefix/node_modules/.bin/s3rver"
