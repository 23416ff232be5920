#!/usr/bin/env bash
# Start-up of the whole program: from the start of the process to its first answer of /info and to
# its first shown window (the home page's first frame, which the program marks in its log with the
# line "start init im" of the step that follows that frame). The program runs drawn offscreen in
# a private network namespace of lan-sandbox, with a home of its own: one first start, which writes
# the settings and the TLS identity, then RUNS warm starts. Prints each start and the median of the
# warm ones, each with the load average.
#
#   bash bench/startup_bench.sh BUILD [RUNS] [LAN_SANDBOX]
#
# BUILD is a build folder with the program (Release for figures that stand for the program). Needs
# root, curl and python3. With PERF_DATA=FILE set, one more warm start runs under
# `perf record -g` into FILE (perf report -i FILE --sort comm,dso,symbol names where the time goes).
set -uo pipefail
build=$(realpath "$1")
runs=${2:-10}
sandbox=${3:-/work/shared/tools/lan-sandbox}
app=$build/src/app/quillmoss
[[ -x $app ]] || { echo "no program at $app"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }

if [[ ${STARTUP_BENCH_INSIDE:-} != 1 ]]; then
  exec "$sandbox" run -- env STARTUP_BENCH_INSIDE=1 PERF_DATA="${PERF_DATA:-}" bash "$0" "$build" "$runs" "$sandbox"
fi

# shellcheck source=bench/program_host.sh
source "$(dirname "$0")/program_host.sh"
log_dir=$XDG_DATA_HOME/Quillmoss/kvo/log

now_ns() { date +%s%N; }

# The log's local time of the first line holding $1, as nanoseconds since the epoch.
logged_ns() {
  python3 - "$log_dir" "$1" <<'PY'
import datetime, glob, re, sys
folder, marker = sys.argv[1], sys.argv[2]
for path in sorted(glob.glob(folder + "/kvo-app-*.log")):
    for line in open(path, encoding="utf-8", errors="replace"):
        if marker in line:
            # Three or six digits after the seconds: the microseconds show only when there are some.
            text = re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+", line).group(0)
            stamp = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S.%f")
            print(int(stamp.timestamp() * 1e9))
            sys.exit(0)
sys.exit(1)
PY
}

# One start: prints "INFO_MS WINDOW_MS".
one_start() {
  rm -rf "$log_dir"
  : >"$work/app.out"
  local started
  started=$(now_ns)
  ${APP_WRAPPER:-} "$app" >>"$work/app.out" 2>&1 &
  app_pid=$!
  local answered=
  for _ in $(seq 3000); do
    info_answers && { answered=$(now_ns); break; }
    sleep 0.002
  done
  [[ -n $answered ]] || { echo "the program never answered /info"; cat "$work/app.out"; exit 1; }
  local shown=
  for _ in $(seq 100); do
    shown=$(logged_ns "start init im") && break
    sleep 0.05
  done
  if [[ -n ${APP_WRAPPER:-} ]]; then  # the program first, then the wrapper writes its record
    local wrapper=$app_pid
    app_pid=$(program_below "$wrapper")
    stop_app
    wait "$wrapper"
  else
    stop_app
  fi
  echo "$(((answered - started) / 1000000)) $(((${shown:-$started} - started) / 1000000))"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

echo "startup_bench: $app, offscreen, lan-sandbox; /info polled every 2 ms"
read -r info shown < <(one_start)
echo "first start: /info answered after $info ms, window shown after $shown ms; load average $(cat /proc/loadavg)"
: >"$work/runs"
for i in $(seq "$runs"); do
  read -r info shown < <(one_start)
  echo "$info $shown" >>"$work/runs"
  echo "warm start $i: /info $info ms, window $shown ms; load average $(cat /proc/loadavg)"
done
echo "median of $runs warm starts: /info answered after $(cut -d' ' -f1 "$work/runs" | median) ms," \
  "window shown after $(cut -d' ' -f2 "$work/runs" | median) ms; load average $(cat /proc/loadavg)"
if [[ -n ${PERF_DATA:-} ]]; then
  APP_WRAPPER="perf record -q -g -F 4999 -o $PERF_DATA --"
  read -r info shown < <(one_start)
  echo "under perf: /info $info ms, window $shown ms (perf data in $PERF_DATA)"
fi
