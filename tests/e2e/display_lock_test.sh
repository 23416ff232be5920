#!/usr/bin/env bash
# Tests that take a virtual display at the same time never get the same one: two takers at once
# get different numbers; a number stays taken while anything its taker started still runs, even
# after its Xvfb has stopped and its script has ended; a number that an X server outside these
# tests serves is passed over. The takers are scripts of their own using the tests' helper, on
# numbers the tests' displays never use. Skipped (77) without Xvfb or flock.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb flock; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
source "$here/virtual_display.sh"
source "$here/wait_until.sh"
work_up
fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/xvfb-*.log; do echo "--- $f"; cat "$f"; done; exit 1; }

# One run of this test at a time on the machine: the numbers below are its own.
mkdir -p -m 1777 "$machine_lock_dir"
exec {guard}<>"$machine_lock_dir/display-lock-test.lock"
flock -w 200 "$guard" || fail "another run of this test held its display numbers for 200 s"
first=190
second=191

# take NAME LOW HIGH [linger]: a taker in the background, its pid in `taker`, holding a display
# from LOW to HIGH until NAME.done exists; its number goes to NAME.number. With `linger` it leaves a
# process running after it has ended, as a client that still cleans up would.
take() {
  bash -c '
    source "$1/virtual_display.sh"
    work_up
    xvfb_up "$3" "$4"
    [[ $5 == linger ]] && (sleep 600 & echo $! >"$2.linger")
    echo "$display_number" >"$2.number"
    until [[ -e $2.done ]]; do sleep 0.1; done
  ' taker "$here" "$work/$1" "$2" "$3" "${4:-}" >"$work/$1.out" 2>&1 &
  taker=$!
  pids+=("$taker")
}
number_of() { cat "$work/$1.number"; }
taken() { [[ -s $work/$1.number ]]; }
served() { [[ -S /tmp/.X11-unix/X$1 ]]; }
# release NAME PID: the taker ends and, with it, its Xvfb.
release() {
  touch "$work/$1.done"
  wait "$2" || fail "taker $1 ended with $?"
}

# 1. Two takers at once over two numbers: each gets one, never the same.
take one $first $second
one=$taker
take two $first $second
two=$taker
wait_until 60 "taker one got no display" taken one
wait_until 60 "taker two got no display" taken two
[[ $(number_of one) != "$(number_of two)" ]] || fail "both takers got display :$(number_of one)"
release one "$one"
release two "$two"

# 2. A taker that ended, its Xvfb gone, with a process it started still running: its number is not
# handed out until that process has ended too.
take early $first $first linger
early=$taker
wait_until 60 "the first taker got no display" taken early
lingering=$(cat "$work/early.linger")
pids+=("$lingering")
release early "$early"
! served $first || fail "the first taker's Xvfb still serves :$first"
take late $first $first
late=$taker
wait_until 60 "the second taker neither failed nor got a display" bash -c "! kill -0 $late || [[ -s $work/late.number ]]"
taken late && fail "a second taker got :$(number_of late) while the first taker's process still ran"
wait "$late" && fail "the second taker ended well without a display"
grep -q "no display number from $first to $first" "$work/late.out" || fail "the second taker did not say why it failed"
kill "$lingering"
wait_until 60 "the first taker's process never ended" bash -c "! kill -0 $lingering"
take after $first $first
after=$taker
wait_until 60 "no taker got :$first after the first taker's process had ended" taken after
release after "$after"

# 3. A number that another X server serves is passed over.
Xvfb ":$first" -nolisten tcp >"$work/foreign.out" 2>&1 &
foreign=$!
pids+=("$foreign")
wait_until 60 "the other X server never served :$first" served $first
take beside $first $second
beside=$taker
wait_until 60 "no taker got a display beside the other X server" taken beside
[[ $(number_of beside) == "$second" ]] || fail "the taker got :$(number_of beside), which another X server serves"
release beside "$beside"
echo "display locks: ok"
