#!/usr/bin/env bash
# The whole program receiving many small files: the program, drawn offscreen with quick save on,
# in a private network namespace of lan-sandbox, and one curl sending FILES uploads of 4 KiB over
# one keep-alive connection. The offer, the uploads and nginx's baseline for the same files come
# from receive_bench's program run. Reported: the program's files/s, nginx's, their ratio, and
# the program's resident memory above its idle figure while receiving, each with the load average.
#
#   bash bench/program_receive_bench.sh BUILD [FILES] [LAN_SANDBOX]
#
# BUILD is a build folder with the program and receive_bench built (Release for figures that
# stand for the program). Needs root and curl; nginx for the baseline. With PERF_DATA=FILE set,
# perf records the program's call graphs into FILE while it receives (the rate then suffers).
set -uo pipefail
build=$(realpath "$1")
files=${2:-10000}
sandbox=${3:-/work/shared/tools/lan-sandbox}
app=$build/src/app/quillmoss
bench=$build/bench/receive_bench
[[ -x $app ]] || { echo "no program at $app"; exit 2; }
[[ -x $bench ]] || { echo "no receive_bench at $bench"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }

# Everything below runs inside the sandbox: the program's start-up announcements and scans stay there.
if [[ ${PROGRAM_RECEIVE_BENCH_INSIDE:-} != 1 ]]; then
  exec "$sandbox" run -- env PROGRAM_RECEIVE_BENCH_INSIDE=1 PERF_DATA="${PERF_DATA:-}" bash "$0" "$build" "$files" "$sandbox"
fi

sampler=
# shellcheck source=bench/program_host.sh
source "$(dirname "$0")/program_host.sh"
on_exit() { [[ -n $sampler ]] && kill "$sampler" 2>/dev/null; }
received=$HOME/received
start_quick_saving "$received"
sleep 5  # the start-up scan and announcements are over
idle=$(rss_kib)
echo "program idle: $((idle / 1024)) MiB resident; load average $(cat /proc/loadavg)"

# The highest resident figure while receiving, sampled ten times a second.
(
  peak=0
  while kill -0 "$app_pid" 2>/dev/null; do
    now=$(rss_kib)
    ((${now:-0} > peak)) && { peak=$now; echo "$peak" >"$work/peak"; }
    sleep 0.1
  done
) &
sampler=$!
recorder=
if [[ -n ${PERF_DATA:-} ]]; then
  perf record -q -F 999 --call-graph dwarf,16384 -p "$app_pid" -o "$PERF_DATA" &
  recorder=$!
fi
"$bench" --program "$port" --files "$files"
if [[ -n $recorder ]]; then
  kill -INT "$recorder"
  wait "$recorder"
fi
sleep 1  # the last history rows and the screen's last redraw
kill "$sampler" 2>/dev/null
sampler=
peak=$(cat "$work/peak" 2>/dev/null || echo "$idle")
echo "program resident memory while receiving: $(((peak - idle) / 1024)) MiB above idle (peak $((peak / 1024)) MiB)"
echo "files in the destination: $(find "$received" -type f | wc -l) of $files; load average $(cat /proc/loadavg)"
