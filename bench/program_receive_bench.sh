#!/usr/bin/env bash
# The whole program receiving many small files: the program, drawn offscreen with quick save on,
# in a private network namespace of lan-sandbox, and one curl sending FILES uploads of 4 KiB over
# one keep-alive connection. The offer, the uploads and nginx's baseline for the same files come
# from receive_bench's program run. Reported: the program's files/s, nginx's, their ratio, the
# program's resident memory above its idle figure while receiving, each with the load average, and
# per thread the context switches and CPU time per file (the run includes the offer and nginx's
# baseline, which the program does not serve: a few switches in all).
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

# One line per thread of the program: id, name, voluntary and involuntary context switches, CPU
# ticks (user + system).
thread_counts() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    printf '%s %s %s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
      "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")" \
      "$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$task/status")" \
      "$(awk '{ print $14 + $15 }' "$task/stat")"
  done
}
# Per thread that ran: switches and CPU between the two readings, per file, busiest first.
thread_report() {
  awk -v files="$3" -v hz="$(getconf CLK_TCK)" '
    NR == FNR { vol[$1] = $3; inv[$1] = $4; cpu[$1] = $5; next }
    {
      v = $3 - vol[$1]; i = $4 - inv[$1]; c = $5 - cpu[$1]
      if (v + i == 0 && c == 0) next
      printf "  %-16s %6.2f + %5.2f switches  %7.1f us CPU\n", $2, v / files, i / files, c * 1e6 / hz / files
    }' <(echo "$1") <(echo "$2") | sort -k2 -rn
}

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
threads_before=$(thread_counts)
"$bench" --program "$port" --files "$files"
threads_after=$(thread_counts)
if [[ -n $recorder ]]; then
  kill -INT "$recorder"
  wait "$recorder"
fi
sleep 1  # the last history rows and the screen's last redraw
kill "$sampler" 2>/dev/null
sampler=
peak=$(cat "$work/peak" 2>/dev/null || echo "$idle")
echo "program resident memory while receiving: $(((peak - idle) / 1024)) MiB above idle (peak $((peak / 1024)) MiB)"
echo "per thread while receiving (context switches voluntary+involuntary and CPU, per file):"
thread_report "$threads_before" "$threads_after" "$files"
echo "files in the destination: $(find "$received" -type f | wc -l) of $files; load average $(cat /proc/loadavg)"
