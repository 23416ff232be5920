#!/usr/bin/env bash
# The whole program's send of many small files between two private lan-sandbox hosts: host B runs
# the program, drawn offscreen with quick save on and plain HTTP; host A sends FILES files of 4 KiB
# (each of its own random content) through the real transfer screens (the transfer screens'
# end-to-end harness, on a virtual display). The figure is B's: from its first "Saving" log line
# to its last "Saved" one. Every file must arrive with its size and content. The anchor: curl on A
# PUTs the same files to nginx on B over one keep-alive connection, timed the same way on the
# receiving side (from the start of nginx's first request to the end of its last, by its access
# log). Prints both in files/s, their ratio, each with the load average.
#
#   bash bench/program_send_bench.sh BUILD [FILES] [LAN_SANDBOX]
#
# BUILD is a build folder with the program and transfer_screens_harness (Release for figures that
# stand for the program; a Release build makes the harness among the benchmarks). Needs root, curl,
# python3 and Xvfb (skipped, 77, without lan-sandbox, root or Xvfb); nginx for the anchor.
set -uo pipefail
build=$(realpath "$1")
files=${2:-2000}
sandbox=${3:-/work/shared/tools/lan-sandbox}
app=$build/src/app/quillmoss

# Host B's part, started by the part below inside host B: the program saving into DEST until a
# line arrives on the pipe STOP; the folder of its log goes to the file LOG_DIR once it answers.
if [[ ${PROGRAM_SEND_BENCH_HOST:-} == 1 ]]; then
  dest=$4 stop=$5 log_dir_file=$6
  # shellcheck source=bench/program_host.sh
  source "$(dirname "$0")/program_host.sh"
  trap 'exit 1' TERM INT  # the program is stopped on the way out
  start_quick_saving "$dest"
  sleep 5  # the start-up scan and announcements are over
  echo "$XDG_DATA_HOME/Quillmoss/kvo/log" >"$log_dir_file"
  read -r _ <"$stop"
  exit 0
fi

[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
command -v Xvfb >/dev/null || { echo "Xvfb not installed: skipped"; exit 77; }
[[ -x $app ]] || { echo "no program at $app"; exit 2; }
harness=
for candidate in "$build/tests/e2e/transfer_screens_harness" "$build/bench/transfer_screens_harness"; do
  [[ -x $candidate ]] && harness=$candidate && break
done
[[ -n $harness ]] || { echo "no transfer_screens_harness in $build (build that target)"; exit 2; }

prefix="ps"
source "$(dirname "$0")/../tests/e2e/desktop_lan.sh"
source "$(dirname "$0")/../tests/e2e/wait_until.sh"
desktop_lan_up 2
a_ip=10.77.0.11
b_ip=10.77.0.12
on_host() { local host=$1; shift; "$sandbox" exec "$prefix-$host" -- "$@"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The files, each of its own content, and their list (more paths than a command line holds).
python3 - "$work/files" "$files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
with open(folder + ".list", "w") as listing:
    for i in range(count):
        path = f"{folder}/f{i:05d}.bin"
        with open(path, "wb") as out:
            out.write(os.urandom(4096))
        listing.write(path + "\n")
PY

# Which of the sent files are missing from FOLDER, or there with another size or content.
check_arrived() {
  python3 - "$work/files" "$1" <<'PY'
import hashlib, os, sys
sent, received = sys.argv[1], sys.argv[2]
digest = lambda path: hashlib.sha256(open(path, "rb").read()).digest()
wrong = []
for name in sorted(os.listdir(sent)):
    there = os.path.join(received, name)
    if not os.path.isfile(there):
        wrong.append(f"{name} missing")
    elif os.path.getsize(there) != os.path.getsize(os.path.join(sent, name)):
        wrong.append(f"{name} of {os.path.getsize(there)} bytes")
    elif digest(there) != digest(os.path.join(sent, name)):
        wrong.append(f"{name} with other content")
print("; ".join(wrong[:5]) + (f" and {len(wrong) - 5} more" if len(wrong) > 5 else ""))
sys.exit(1 if wrong else 0)
PY
}

# Seconds from the first line of the log folder $1 holding "] $2 " to the last holding "] $3 ",
# and how many of each there are: "SECONDS FIRSTS LASTS".
logged_span() {
  python3 - "$@" <<'PY'
import datetime, glob, re, sys
folder, first, last = sys.argv[1], "] " + sys.argv[2] + " ", "] " + sys.argv[3] + " "
stamp = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+) ")
starts, ends = [], []
for path in sorted(glob.glob(folder + "/kvo-app-*.log")):
    for line in open(path, encoding="utf-8", errors="replace"):
        at = stamp.match(line)
        if not at:
            continue
        when = datetime.datetime.strptime(at.group(1), "%Y-%m-%d %H:%M:%S.%f")
        if first in line:
            starts.append(when)
        if last in line:
            ends.append(when)
span = (max(ends) - min(starts)).total_seconds() if starts and ends else 0
print(f"{span:.6f} {len(starts)} {len(ends)}")
PY
}
files_per_second() { python3 -c "import sys; n, s = int(sys.argv[1]), float(sys.argv[2]); print(f'{n / s:.0f}' if s > 0 else 'inf')" "$@"; }

# 1. The program on B; A sends through its transfer screens.
dest=$work/received
mkdir -p "$dest"
mkfifo "$work/stop"
on_host 2 env PROGRAM_SEND_BENCH_HOST=1 bash "$0" "$build" "$files" "$sandbox" "$dest" "$work/stop" "$work/log-dir" \
  >"$work/B.log" 2>&1 &
pids+=($!)
host_b=$!
wait_until 120 "the program on host B never answered /info" test -s "$work/log-dir"
log_dir=$(cat "$work/log-dir")
echo "program_send_bench: $files files of 4 KiB from host A's transfer screens (harness) to host B's program," \
  "quick save, HTTP; load average $(load)"
seconds=$((120 + files / 20))
desktop_peer "$seconds" 1 A --role sender --address "$a_ip" --target "$b_ip" --scenario files \
  --file-list "$work/files.list" --ms $((seconds * 1000 - 10000)) --shots "$work"
wait "$last" || fail "the sender ended with $?"
expect A "SHOWN sent"
# The last files' history rows are written after their answers.
wait_until 60 "host B never logged $files saved files" \
  bash -c '[[ $(cat "$1"/kvo-app-*.log | grep -c "\] Saved ") -ge $2 ]]' _ "$log_dir" "$files"
read -r span saving saved < <(logged_span "$log_dir" Saving Saved)
program_load=$(load)
echo stop >"$work/stop"
wait "$host_b"
[[ $saving == "$files" && $saved == "$files" ]] || fail "host B logged $saving \"Saving\" and $saved \"Saved\" lines for $files files"
wrong=$(check_arrived "$dest") || fail "files did not arrive whole: $wrong"
program_rate=$(files_per_second "$files" "$span")
echo "program: $files files, every one whole, in $span s from host B's first \"Saving\" to its last \"Saved\":" \
  "$program_rate files/s; load average $program_load"

# 2. The anchor: curl on A, nginx on B.
nginx=$(PATH=$PATH:/usr/sbin:/usr/local/sbin command -v nginx) ||
  { echo "nginx: skipped, nginx is not installed (Debian: apt-get install nginx)"; exit 0; }
root=$work/nginx
mkdir -p "$root/dav" "$root/body" "$root/logs"
cat >"$root/nginx.conf" <<EOF
worker_processes 1;
user root root;
error_log $root/logs/error.log;
pid $root/nginx.pid;
events { worker_connections 64; }
http {
  log_format timed '\$msec \$request_time \$status';
  access_log $root/logs/access.log timed;
  client_body_temp_path $root/body;
  client_max_body_size 0;
  server {
    listen $b_ip:8080;
    root $root/dav;
    location / { dav_methods PUT; create_full_put_path on; }
  }
}
EOF
on_host 2 "$nginx" -p "$root" -c "$root/nginx.conf" -e "$root/logs/error.log" -g "daemon off;" >"$work/nginx.log" 2>&1 &
pids+=($!)
nginx_pid=$!
wait_until 30 "nginx on host B never answered" on_host 1 curl -s -o /dev/null "http://$b_ip:8080/"
: >"$root/logs/access.log"  # the readiness probe is no upload
python3 - "$work/files.list" "http://$b_ip:8080" >"$work/curl.conf" <<'PY'
import os, sys
paths, base = open(sys.argv[1]).read().split(), sys.argv[2]
print("\nnext\n".join(f'url = "{base}/{os.path.basename(p)}"\nupload-file = "{p}"\nrequest = "PUT"\nheader = "Expect:"\n'
                      f'output = "/dev/null"\nwrite-out = "%{{http_code}}\\n"' for p in paths))
PY
answered=$(on_host 1 curl -s -K "$work/curl.conf" | grep -c '^2')
nginx_load=$(load)
kill "$nginx_pid"
wait "$nginx_pid" 2>/dev/null
[[ $answered == "$files" ]] || fail "nginx answered $answered of $files uploads with 2xx"
wrong=$(check_arrived "$root/dav") || fail "files did not reach nginx whole: $wrong"
nginx_span=$(awk 'NR == 1 { first = $1 - $2 } { last = $1 } END { printf "%.3f", last - first }' "$root/logs/access.log")
nginx_rate=$(files_per_second "$files" "$nginx_span")
echo "nginx: $files files, every one whole, in $nginx_span s from its first request to its last answer:" \
  "$nginx_rate files/s; load average $nginx_load"
python3 -c "import sys; p, n = float(sys.argv[1]), float(sys.argv[2]); print(f'ratio to nginx: {p / n:.2f} (goal at least 0.5)' if n > 0 else 'ratio to nginx: -')" \
  "${program_rate/inf/0}" "${nginx_rate/inf/0}"
