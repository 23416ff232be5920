#!/usr/bin/env bash
# The whole program offered 700,000 files by a stranger: the program, drawn offscreen over plain
# HTTP with quick save off (its receive screen opens for the offer), in a private network namespace
# of lan-sandbox; route_body_bench posts the offer and times /info asked every 50 ms meanwhile.
# Reported: the slowest and middle /info answers beside the aim of 1 s, with the load average.
#
#   bash bench/program_offer_bench.sh BUILD [FILES] [LAN_SANDBOX]
#
# BUILD is a build folder with the program and route_body_bench built (Release for figures that
# stand for the program). Needs root and curl. With PERF_DATA=FILE set, perf records the program's
# call graphs into FILE while the offer is taken (the answers then suffer).
set -uo pipefail
build=$(realpath "$1")
files=${2:-700000}
sandbox=${3:-/work/shared/tools/lan-sandbox}
app=$build/src/app/quillmoss
bench=$build/bench/route_body_bench
[[ -x $app ]] || { echo "no program at $app"; exit 2; }
[[ -x $bench ]] || { echo "no route_body_bench at $bench"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }

if [[ ${PROGRAM_OFFER_BENCH_INSIDE:-} != 1 ]]; then
  exec "$sandbox" run -- env PROGRAM_OFFER_BENCH_INSIDE=1 PERF_DATA="${PERF_DATA:-}" bash "$0" "$build" "$files" "$sandbox"
fi

# shellcheck source=bench/program_host.sh
source "$(dirname "$0")/program_host.sh"
start_asking_user
sleep 5  # the start-up scan and announcements are over
recorder=
if [[ -n ${PERF_DATA:-} ]]; then
  perf record -q -F 499 -g -p "$app_pid" -o "$PERF_DATA" &
  recorder=$!
fi
"$bench" --program "$port" --files "$files"
if [[ -n $recorder ]]; then
  kill -INT "$recorder"
  wait "$recorder"
fi
