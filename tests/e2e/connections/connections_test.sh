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

prefix=qc
source "$(dirname "$0")/../desktop_lan.sh"
desktop_lan_up 2
shots=${artifacts:+$artifacts/connections}
[[ -n $shots ]] && mkdir -p "$shots"

# peer HOST NAME ARGS...: a peer for at most 60 s, its pictures in the artifacts folder.
peer() {
  local host=$1 name=$2
  shift 2
  desktop_peer 60 "$host" "$name" ${shots:+--shots "$shots"} "$@"
}

# Alice waits for Bob, then for Bob to quit, and refreshes; Bob waits for Alice and quits.
peer 1 alice --ms 55000 --expect bob --gone "$work/bob.done"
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
