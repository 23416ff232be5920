#!/usr/bin/env bash
# Discovery figures between private lan-sandbox hosts, over the real core (the discovery harness
# of the end-to-end tests):
#   start-up: from the start of the second host's program until both hosts list each other, by
#             multicast announcement and its answer (each program starts with its stored identity);
#   scan:     one smart scan of a /24 with two live peers and every other address silent.
#
#   bash bench/discovery_bench.sh BUILD/tests/e2e/discovery_harness [LAN_SANDBOX] [ROUNDS]
#
# Needs root and lan-sandbox (default /work/shared/tools/lan-sandbox). Build in Release for
# figures that stand for the program; an ASan build is slower to start.
set -uo pipefail
harness=$(realpath "$1")
sandbox=${2:-/work/shared/tools/lan-sandbox}
rounds=${3:-5}
[[ -x $harness ]] || { echo "no harness at $1"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }
[[ $(id -u) == 0 ]] || { echo "needs root"; exit 2; }

prefix=qb
source "$(dirname "$0")/../tests/e2e/sandbox_lan.sh"
sandbox_lan_up 3
source "$(dirname "$0")/../tests/e2e/harness_peers.sh"
now_ms() { date +%s%3N; }
first_at() { sed -n 's/^FIRST [0-9]* ms at \([0-9]*\)$/\1/p' "$work/$1.log" | head -1; }

# Each home gets its identity in a first, unmeasured start (no multicast, no server).
peer 1 a --ms 200 --no-listen --no-server
peer 2 b --ms 200 --no-listen --no-server
finish

echo "start-up to mutual listing (ms), $rounds rounds:"
figures=()
for ((round = 1; round <= rounds; round++)); do
  peer 1 a --ms 5000
  sleep 1.5  # the first host listens before the second starts
  start=$(now_ms)
  peer 2 b --ms 3000
  finish
  a_at=$(first_at a)
  b_at=$(first_at b)
  if [[ -z $a_at || -z $b_at ]]; then
    echo "  round $round: the hosts did not list each other"
    continue
  fi
  both=$((a_at > b_at ? a_at : b_at))
  figures+=($((both - start)))
  echo "  round $round: $((both - start)) (second host listed the first after $((b_at - start)), first the second after $((a_at - start)))"
done
if ((${#figures[@]})); then
  sorted=($(printf '%s\n' "${figures[@]}" | sort -n))
  echo "start-up: median ${sorted[$((${#sorted[@]} / 2))]} ms, min ${sorted[0]} ms, max ${sorted[-1]} ms (target: under 1000 ms)"
fi

# The peers run until the scan has ended, at most 25 s.
peer 1 s1 --ms 25000 --stop-file "$work/scanned"
peer 2 s2 --ms 25000 --stop-file "$work/scanned"
sleep 2  # both servers answer before the scan reaches them
peer 3 s3 --ms 22000 --stop-file "$work/scanned" --no-listen --smart-scan
while kill -0 "${pids[-1]}" 2>/dev/null && ! grep -q '^SCAN ' "$work/s3.log"; do sleep 0.1; done
touch "$work/scanned"
finish
scan=$(sed -n 's/^SCAN \([0-9]*\) ms ok$/\1/p' "$work/s3.log" | head -1)
found=$(grep -c '^DEVICE ' "$work/s3.log")
if [[ -n $scan ]]; then
  echo "smart scan of 10.77.0.0/24 (2 live peers, the other 253 addresses silent): $scan ms, $found peers listed (target: under 5000 ms)"
else
  echo "smart scan did not end within the run"; cat "$work/s3.log"; exit 1
fi
