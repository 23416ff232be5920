#!/usr/bin/env bash
# Headless peers in a private network: two find each other by multicast and answer over HTTP;
# a peer without a server gets the datagram answer; a peer that never joins the group finds the
# others by subnet scan. Skipped (77) without lan-sandbox, root or the ip command.
set -uo pipefail
harness=$1
sandbox=${2:-}
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
command -v ip >/dev/null || { echo "no ip command: skipped"; exit 77; }

prefix=qd
source "$(dirname "$0")/sandbox_lan.sh"
sandbox_lan_up 3
source "$(dirname "$0")/harness_peers.sh"
source "$(dirname "$0")/wait_until.sh"
# listening NAME...: each of these peers has bound its multicast port, which it does after its
# server has started.
listening() { local name; for name in "$@"; do grep -qF "Bind UDP multicast port" "$work/$name.log" || return 1; done; }
refuse() { ! grep -qF -- "$2" "$work/$1.log" || fail "$1 showed: $2"; }

# Each case's peers run until what it looks for has happened (their stop file then made), at most 50 s.
knows_a_peer() { grep -q '^FIRST ' "$work/$1.log"; }
# stop_when CASE WHAT COMMAND...: once COMMAND holds, the peers of CASE print what they know and end.
stop_when() {
  local case=$1
  shift
  wait_until 60 "$@"
  touch "$work/stop-$case"
  finish
}

# 1. Both run servers: each lists the other, announcements are answered over HTTP.
both_answered() {
  knows_a_peer a1 && knows_a_peer b1 && grep -qE 'Announcement of (a1|b1) .* via TCP' "$work/a1.log" "$work/b1.log"
}
peer 1 a1 --ms 50000 --stop-file "$work/stop-1"
peer 2 b1 --ms 50000 --stop-file "$work/stop-1"
stop_when 1 "a1 and b1 never listed each other with an HTTP answer" both_answered
expect a1 "DEVICE b1 10.77.0.12"
expect b1 "DEVICE a1 10.77.0.11"
grep -qE 'Announcement of (a1|b1) .* via TCP' "$work/a1.log" "$work/b1.log" || fail "no HTTP answer"
refuse a1 "DEVICE a1"

# 2. The announcer runs no server: its register route cannot answer, so the listener answers by datagram.
answered_by_datagram() { knows_a_peer a2 && grep -qF "[RESPONSE/UDP] Announcement of a2" "$work/b2.log"; }
peer 2 b2 --ms 50000 --stop-file "$work/stop-2"
wait_until 60 "b2 never listened" listening b2
peer 1 a2 --ms 50000 --stop-file "$work/stop-2" --no-server
stop_when 2 "b2 never answered a2 by datagram" answered_by_datagram
expect b2 "[RESPONSE/UDP] Announcement of a2 (10.77.0.11, model: Linux) with UDP because TCP failed"
expect a2 "DEVICE b2 10.77.0.12"
refuse a2 "[RESPONSE/TCP]"

# 3. No multicast on the third host: it neither joins nor announces, and its scan finds the others.
scanned() { grep -q '^SCAN ' "$work/c3.log"; }
peer 1 a3 --ms 50000 --stop-file "$work/stop-3"
peer 2 b3 --ms 50000 --stop-file "$work/stop-3"
wait_until 60 "a3 and b3 never listened" listening a3 b3  # before the scan reaches their addresses
peer 3 c3 --ms 50000 --stop-file "$work/stop-3" --no-listen --scan-only 10.77.0.13
stop_when 3 "c3's scan never ended" scanned
expect c3 "DEVICE a3 10.77.0.11"
expect c3 "DEVICE b3 10.77.0.12"
expect c3 "[DISCOVER/TCP] a3 (10.77.0.11, model: Linux)"
grep -q '^SCAN [0-9]* ms ok' "$work/c3.log" || fail "the scan did not end"
refuse a3 "DEVICE c3"
refuse c3 "[ANNOUNCE/UDP]"
echo "discovery end-to-end: ok"
