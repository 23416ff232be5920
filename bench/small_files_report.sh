#!/usr/bin/env bash
# Every figure of many small files, back-to-back sessions and the program's weight, in one run:
# the whole program's send between two lan-sandbox hosts (program_send_bench.sh), the core sender
# alone (send_bench), the program receiving (program_receive_bench.sh), the next offer right after
# a finished session and resident memory over one-file sessions (program_session_memory_bench.sh),
# idle resident memory (the same run's idle line) and start to the first /info answer
# (startup_bench.sh). Each benchmark's own output is shown as it runs and kept in a folder; at the
# end one table: figure, value, anchor, ratio, goal and the load average when the figure was taken.
#
#   bash bench/small_files_report.sh BUILD [--cpus LIST] [--quick] [--send-files N] [--core-files N]
#                                    [--receive-files N] [--sessions N] [--back-to-back N] [--starts N]
#                                    [--sandbox LAN_SANDBOX]
#
# BUILD is a Release build folder with the program, send_bench, receive_bench, session_memory_bench
# and transfer_screens_harness. Every benchmark runs pinned to the CPUs of --cpus (taskset's list;
# default: all). Sizes default to the table's: 2,000 files sent, 10,000 sent by the core alone and
# 10,000 received, 1,000 sessions for memory, 600 back-to-back, 10 warm starts; --quick makes them
# tiny (seconds each, the figures then stand for nothing). Needs what those benchmarks need: root,
# lan-sandbox, Xvfb, curl, python3 and nginx.
set -uo pipefail
usage() { sed -n '10,12s/^#//p' "$0"; exit 2; }
[[ $# -ge 1 && -d $1 ]] || usage
build=$(realpath "$1")
shift
cpus=0-$(($(nproc --all) - 1))
send_files=2000 core_files=10000 receive_files=10000 sessions=1000 back_to_back=600 starts=10
sandbox=/work/shared/tools/lan-sandbox
while (($#)); do
  case $1 in
    --cpus) cpus=$2 ;;
    --send-files) send_files=$2 ;;
    --core-files) core_files=$2 ;;
    --receive-files) receive_files=$2 ;;
    --sessions) sessions=$2 ;;
    --back-to-back) back_to_back=$2 ;;
    --starts) starts=$2 ;;
    --sandbox) sandbox=$2 ;;
    --quick) send_files=20 core_files=100 receive_files=100 sessions=20 back_to_back=20 starts=2; shift; continue ;;
    *) usage ;;
  esac
  [[ $# -ge 2 ]] || usage
  shift 2
done
here=$(dirname "$(realpath "$0")")
logs=$(mktemp -d /tmp/small-files-report.XXXXXX)

# run NAME COMMAND...: one benchmark, pinned, its output shown and kept in NAME.log.
run() {
  local name=$1
  shift
  echo "=== $name: $* (CPUs $cpus)"
  taskset -c "$cpus" "$@" 2>&1 | tee "$logs/$name.log"
  echo "=== $name ended with ${PIPESTATUS[0]}"
}
run send bash "$here/program_send_bench.sh" "$build" "$send_files" "$sandbox"
run core_send "$build/bench/send_bench" 1 "$core_files" 4
run receive bash "$here/program_receive_bench.sh" "$build" "$receive_files" "$sandbox"
run sessions bash "$here/program_session_memory_bench.sh" "$build" "$sessions" 1 "$sandbox" "$back_to_back"
run startup bash "$here/startup_bench.sh" "$build" "$starts" "$sandbox"

# line NAME PATTERN: the last line of NAME's output matching the extended PATTERN.
line() { grep -E -- "$2" "$logs/$1.log" | tail -1; }
# field LINE PATTERN: what the first group of the sed PATTERN takes from LINE.
field() { sed -nE "s|.*$2.*|\1|p" <<<"$1"; }
load() { field "$1" 'load average ([0-9.]+ [0-9.]+ [0-9.]+)'; }
ratio() { [[ -n $1 && -n $2 ]] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f×", a / b; else print "-" }' || echo -; }
rows=()
row() { rows+=("$1"$'\t'"${2:-not measured}"$'\t'"${3:--}"$'\t'"${4:--}"$'\t'"$5"$'\t'"${6:--}"); }

# rate_row LOG FIGURE GOAL LINE ANCHOR_LINE: files/s from the last lines of LOG's output matching
# LINE (the figure) and ANCHOR_LINE (nginx's), each rate the number just before " files/s".
rate_row() {
  local figure anchor rate anchor_rate
  figure=$(line "$1" "$4")
  anchor=$(line "$1" "$5")
  rate=$(field "$figure" '[:,] ([0-9]+) files/s')
  anchor_rate=$(field "$anchor" '[:,] ([0-9]+) files/s')
  row "$2" "${rate:+$rate files/s}" "${anchor_rate:+$anchor_rate files/s}" "$(ratio "$rate" "$anchor_rate")" "$3" \
    "$(load "$figure")"
}
rate_row send "whole-program send, host A's screens to host B's program, $send_files × 4 KiB" "≥ 0.5×" '^program: ' '^nginx: '
rate_row core_send "core sender alone (send_bench), $core_files × 4 KiB over HTTP" "≥ 0.5×" '^HTTP +[0-9]+ files of' \
  '^HTTP +baseline'
rate_row receive "program receiving $receive_files × 4 KiB" "≥ 0.6×" '^program: [0-9]+ files/s' '^nginx: [0-9]+ files/s'

offers=$(line sessions '^back-to-back one-file sessions: ')
refused=$(field "$offers" ': ([0-9]+ of [0-9]+) sessions')
slowest=$(field "$offers" 'slowest acceptance ([0-9]+) ms')
row "next offer after a finished session, $back_to_back back-to-back" "${refused:+$refused refused 409, slowest acceptance $slowest ms}" \
  "" "" "none refused" "$(load "$offers")"

first=$(grep -E '^ +[0-9]+ +[0-9]+ ' "$logs/sessions.log" | head -1)
last=$(grep -E '^ +[0-9]+ +[0-9]+ ' "$logs/sessions.log" | tail -1)
# The growth over the second half too: the first few hundred sessions fill capped lists and caches.
half=$(grep -E '^ +[0-9]+ +[0-9]+ ' "$logs/sessions.log" | awk -v n="$sessions" '$1 >= n / 2 { print; exit }')
growth=$(awk '{ print $3 }' <<<"$last")
late_growth=$(awk -v h="$half" 'BEGIN { split(h, a) } $1 > a[1] { printf "%.2f", ($2 - a[2]) / ($1 - a[1]) }' <<<"$last")
nginx_growth=$(awk '{ print $5 }' <<<"$last")
row "resident memory over $sessions one-file sessions" \
  "${growth:+$growth KiB/session ($(awk '{ print $2 " KiB at " $1 }' <<<"$first") → $(awk '{ print $2 " KiB at " $1 }' <<<"$last"))${late_growth:+, $late_growth KiB/session from $(awk '{ print $1 }' <<<"$half")}}" \
  "${nginx_growth:+nginx $nginx_growth KiB/session}" "" "flat" "$(awk '{ print $(NF - 2), $(NF - 1), $NF }' <<<"$last")"

idle=$(line sessions '^program idle: ')
idle_kib=$(field "$idle" 'program idle: ([0-9]+) KiB')
row "idle resident memory" "${idle_kib:+$((idle_kib / 1024)) MiB}" "" "" "≤ 60 MiB" "$(load "$idle")"

started=$(line startup '^median of ')
info_ms=$(field "$started" '/info answered after ([0-9]+) ms')
first_ms=$(field "$(line startup '^first start: ')" '/info answered after ([0-9]+) ms')
row "start to the first /info answer, median of $starts warm starts" \
  "${info_ms:+$info_ms ms (first start ${first_ms:-?} ms)}" "" "" "≤ 200 ms" "$(load "$started")"

echo
echo "Small files, back-to-back sessions and the program's weight ($build, CPUs $cpus; outputs in $logs):"
{
  echo $'figure\tvalue\tanchor: curl → nginx\tratio\tgoal\tload average'
  printf '%s\n' "${rows[@]}"
} | column -t -s $'\t'
