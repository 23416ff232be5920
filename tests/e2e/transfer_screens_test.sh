#!/usr/bin/env bash
# Two devices in a private network, each a harness of the real core and the real transfer
# screens on a virtual display: A sends three files to B, whose receive screen is driven in
# process (a file unchecked and checked again, one renamed, accept) and the files land under
# their names; B declines and A's send screen says so; B waits with one offer and A's second is
# answered busy; A cancels a running transfer from its progress screen ("Continue" first keeps
# it) and B's progress screen shows the sender's cancel. Pictures of every screen state go to
# the artifacts folder. Skipped (77) without lan-sandbox, root, tc or Xvfb.
set -uo pipefail
harness=$1
sandbox=${2:-}
artifacts=${3:-}
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
for tool in Xvfb ip tc; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done

prefix=qt
source "$(dirname "$0")/desktop_lan.sh"
source "$(dirname "$0")/wait_until.sh"
desktop_lan_up 2
shots=${artifacts:-$work}/transfer-screens
mkdir -p "$shots"
a_ip=10.77.0.11
b_ip=10.77.0.12

# device HOST NAME ARGS...: a device for at most 120 s, its pictures in the shots folder.
device() {
  local host=$1 name=$2
  shift 2
  desktop_peer 120 "$host" "$name" --shots "$shots" "$@"
}
wait_for_line() { wait_until 60 "$1 never printed: $2" grep -qF -- "$2" "$work/$1.log"; }
run_sender() {  # NAME ARGS...: waits for that sender and checks it ended well
  local name=$1
  shift
  device 1 "$name" --role sender --address "$a_ip" --target "$b_ip" "$@"
  wait "$last" || fail "$name ended with $?"
}

files=$work/files
mkdir -p "$files"
printf 'first file' >"$files/first.txt"
printf 'second file' >"$files/second.txt"
head -c 300000 /dev/urandom >"$files/third.bin"
dest=$work/received
mkdir -p "$dest"

device 2 B --role receiver --address "$b_ip" --dest "$dest" --plan accept-edited,decline,hold,accept --ms 110000
receiver=$last
wait_for_line B READY

# 1. Three files; B unchecks one and checks it again, renames the first and accepts.
run_sender A1 --scenario files --files "$files/first.txt,$files/second.txt,$files/third.bin"
expect A1 "SHOWN progress Sending"
expect A1 "SHOWN sent"
wait_for_line B "SHOWN progress-closed"
cmp -s "$files/first.txt" "$dest/renamed-first.txt" || fail "the renamed file did not land"
cmp -s "$files/second.txt" "$dest/second.txt" || fail "second.txt did not land"
cmp -s "$files/third.bin" "$dest/third.bin" || fail "third.bin did not land"
[[ ! -e $dest/first.txt ]] || fail "first.txt landed under its offered name"

# 2. B declines.
run_sender A2 --scenario decline --files "$files/first.txt"
expect A2 "SHOWN send-status Receiver rejected."

# 3. B leaves one offer waiting; the second is answered busy; A gives both up.
run_sender A3 --scenario busy --files "$files/first.txt"
expect A3 "SHOWN send-status Receiver busy."
wait_for_line B "SHOWN offer-closed"

# 4. A slow link; A cancels while the big file is on its way. At this rate the file takes half a
# minute, so a loaded machine still cancels it well before its end.
truncate -s 64M "$files/big.bin"
"$sandbox" exec "$prefix-1" -- tc qdisc add dev eth0 root tbf rate 16mbit burst 64kb latency 50ms ||
  fail "tc on host 1"
run_sender A4 --scenario cancel --files "$files/big.bin,$files/second.txt"
expect A4 "SHOWN after-continue still sending"
expect A4 "SHOWN cancelled"
wait_for_line B "SHOWN progress-label Sender canceled"
wait "$receiver" || fail "B ended with $?"
expect B "EXIT 0"

for shot in send-waiting send-declined send-busy send-progress send-cancel-sheet receive-offer-1 \
  receive-options-unchecked receive-rename-dialog receive-options-renamed receive-progress-1 receive-progress-canceled; do
  [[ -s $shots/$shot.png ]] || fail "no picture $shot"
done
echo "transfer screens end-to-end: ok"
