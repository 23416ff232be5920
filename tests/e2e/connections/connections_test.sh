#!/usr/bin/env bash
# Two desktop peers, each with the real container and connections tab on a virtual display in a
# private network: each lists the other by discovery; after one quits, a refresh of the other's
# tab shows it offline. Pictures of the tab go to the artifacts folder. Skipped (77) without
# lan-sandbox, root or Xvfb.
set -uo pipefail
harness=$1
sandbox=${2:-}
artifacts=${3:-}
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
command -v Xvfb >/dev/null || { echo "Xvfb not installed: skipped"; exit 77; }

prefix=qc$((RANDOM % 90 + 10))
work=$(mktemp -d)
shots=${artifacts:+$artifacts/connections}
[[ -n $shots ]] && mkdir -p "$shots"
pids=()
cleanup() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  "$sandbox" down "$prefix" >/dev/null 2>&1
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$display_fd" number || { echo "FAIL: Xvfb did not start"; exit 1; }
"$sandbox" up 2 "$prefix" >/dev/null || { echo "FAIL: lan-sandbox up"; exit 1; }

# peer HOST NAME ARGS...: the harness in host HOST with a fresh home; output in NAME.log.
peer() {
  local host=$1 name=$2
  shift 2
  local home=$work/$name-home
  mkdir -p "$home/run" && chmod 700 "$home/run"
  "$sandbox" exec "$prefix-$host" -- env HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
    DISPLAY=":$number" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
    timeout -s TERM 60 "$harness" --alias "$name" ${shots:+--shots "$shots"} "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
}
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
expect() { grep -qF -- "$2" "$work/$1.log" || fail "$1 never showed: $2"; }

# Alice waits for Bob, then for Bob to quit, and refreshes; Bob waits for Alice and quits.
peer 1 alice --ms 40000 --expect bob --gone "$work/bob.done"
alice=${pids[-1]}
peer 2 bob --ms 30000 --expect alice --done "$work/bob.done"
bob=${pids[-1]}
wait "$bob" || fail "bob did not list alice"
wait "$alice" || fail "alice did not see bob come and go"
expect bob "LISTED alice 10.77.0.11 online"
expect alice "LISTED bob 10.77.0.12 online"
expect alice "LISTED bob 10.77.0.12 offline"
expect alice "TITLE Quillmoss - alice"
echo "connections tab end-to-end: ok"
