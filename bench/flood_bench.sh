#!/usr/bin/env bash
# The real program under an announcement flood, between private lan-sandbox hosts: host 2 sends
# valid announcements, each from a new device identity, at RATE a second for SECONDS; host 3 asks
# /info five times a second meanwhile. Reported: the announcements the program took in a second
# (its "[DISCOVER/UDP]" lines), the CPU time of its application thread, its resident memory
# before and after, the /info latency, the stored device history, and the time of the next start
# with that history until /info answers. With SPOOF (a network, such as 10.77.0.0/24) each
# announcement leaves from the next made-up source address of that network instead of host 2's,
# which the limit per source does not stop; then the answers the program sent and the lines saying
# what its budget for all sources turned away are reported too.
#
#   bash bench/flood_bench.sh BUILD/src/app/quillmoss [LAN_SANDBOX] [SECONDS] [RATE] [SPOOF]
#
# Needs root, python3, curl and lan-sandbox (default /work/shared/tools/lan-sandbox). The window
# is drawn offscreen. Build in Release for figures that stand for the program.
set -uo pipefail
app=$(realpath "$1")
sandbox=${2:-/work/shared/tools/lan-sandbox}
seconds=${3:-60}
rate=${4:-100}
spoof=${5:-}
flooder=$(dirname "$0")/../tests/e2e/flood/announce_flood.py
[[ -x $app ]] || { echo "no program at $1"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }
[[ $(id -u) == 0 ]] || { echo "needs root"; exit 2; }

prefix=qfb
source "$(dirname "$0")/../tests/e2e/sandbox_lan.sh"
sandbox_lan_up 3
in_host() { local host=$1; shift; "$sandbox" exec "$prefix-$host" -- "$@"; }
home=$work/home
log_dir=$home/.local/share/Quillmoss/kvo/log
mkdir -p "$home/Downloads"

start_app() {
  in_host 1 env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$app" >"$work/app.out" 2>&1 &
  pids+=($!)
  # The entry into the host may stay as the program's parent: the figures are the program's own.
  app_pid=$!
  for _ in $(seq 50); do
    [[ $(readlink "/proc/$app_pid/exe") == "$app" ]] && break
    local child
    child=$(pgrep -P "$app_pid" | head -1)
    [[ -n $child ]] && app_pid=$child || sleep 0.1
  done
}
stop_app() {
  kill "$app_pid" 2>/dev/null
  while kill -0 "$app_pid" 2>/dev/null; do sleep 0.1; done
}
info_ms() {
  in_host 3 curl -s -o /dev/null --max-time 5 -w '%{http_code} %{time_total}' http://10.77.0.11:53317/api/parcelnet/v2/info |
    awk '$1 == 200 { printf "%d", $2 * 1000 }'
}
wait_for_info() {
  local begin=$(date +%s%3N)
  for _ in $(seq 600); do
    [[ -n $(info_ms) ]] && { echo $(($(date +%s%3N) - begin)); return 0; }
    sleep 0.1
  done
  echo "never"
}
thread_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/task/$app_pid/stat"; }
rss_mb() { awk '/^VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$app_pid/status"; }
percentile() { sort -n | awk -v p="$1" '{ v[NR] = $1 } END { i = int(NR * p / 100); if (i < 1) i = 1; print v[i] }'; }

start_app
echo "first start until /info answers: $(wait_for_info) ms"
sleep 5  # the start-up scan and announcements are over
rss_before=$(rss_mb)
ticks_before=$(thread_ticks)
count_lines() { cat "$log_dir"/*.log | grep -cF -- "$1"; }
lines_before=$(count_lines '[DISCOVER/UDP] flood-')
answers_before=$(count_lines '[RESPONSE/UDP] Announcement of flood-')
posts_before=$(count_lines '[RESPONSE/TCP] register peer device: flood-')
echo "load average before the flood: $(cat /proc/loadavg)"

in_host 2 python3 "$flooder" --rate "$rate" --seconds "$seconds" ${spoof:+--spoof-sources "$spoof"} >"$work/flood.log" 2>&1 &
flood=$!
: >"$work/info.txt"
while kill -0 "$flood" 2>/dev/null; do
  ms=$(info_ms)
  echo "${ms:-timeout}" >>"$work/info.txt"
  sleep 0.2
done
wait "$flood"
ticks_after=$(thread_ticks)
rss_after=$(rss_mb)
load=$(cat /proc/loadavg)
sleep 12  # the last history write, the answers still on their way and the budget's last report
lines_after=$(count_lines '[DISCOVER/UDP] flood-')

sent=$(sed -n 's/^SENT \([0-9]*\) .*/\1/p' "$work/flood.log")
taken=$((lines_after - lines_before))
cpu=$(awk -v t=$((ticks_after - ticks_before)) -v s="$seconds" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
timeouts=$(grep -c timeout "$work/info.txt")
asked=$(wc -l <"$work/info.txt")
echo "flood: $sent announcements of new identities in $seconds s ($rate/s) from one host"
echo "  taken in: $taken ($(awk -v n=$taken -v s="$seconds" 'BEGIN { printf "%.1f", n / s }')/s), the rest dropped before being read"
echo "  application thread CPU during the flood: $cpu %"
echo "  resident memory: $rss_before MB before, $rss_after MB after"
echo "  /info during the flood: $asked asked, $timeouts unanswered within 5 s, latency ms median $(grep -v timeout "$work/info.txt" | percentile 50), p95 $(grep -v timeout "$work/info.txt" | percentile 95), max $(grep -v timeout "$work/info.txt" | percentile 100)"
echo "  load average right after the flood: $load"
if [[ -n $spoof ]]; then
  echo "  from made-up sources of $spoof: register answers posted $(($(count_lines '[RESPONSE/TCP] register peer device: flood-') - posts_before)), multicast answers sent $(($(count_lines '[RESPONSE/UDP] Announcement of flood-') - answers_before))"
  echo "  lines about what the budget turned away: $(count_lines 'Discovery over budget')"
fi
stored=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1])).get("pn_device_history", [])))' \
  "$home/.local/share/Quillmoss/preferences.json")
echo "  devices in the stored history: $stored"

stop_app
start_app
echo "next start with that history until /info answers: $(wait_for_info) ms"
stop_app
