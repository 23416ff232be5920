#!/usr/bin/env bash
# The real program inside a private network namespace, started under the usual soft limit of
# 1,024 open files: it raises the limit, keeps answering /info while a client holds 1,100
# connections that never send a request, closes those after its request time-out, and does not
# keep a CPU busy meanwhile. Skipped (77) without lan-sandbox, prlimit, python3 or curl.
set -euo pipefail
app=$1
sandbox=${2:-}

if [[ ${3:-} != --inside ]]; then
  [[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
  command -v prlimit >/dev/null && command -v python3 >/dev/null && command -v curl >/dev/null ||
    { echo "no prlimit, python3 or curl: skipped"; exit 77; }
  exec "$sandbox" run -- bash "$0" "$app" "$sandbox" --inside
fi

work=$(mktemp -d)
pid=
cleanup() {
  local rc=$?
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

export HOME=$work XDG_DATA_HOME=$work/.local/share XDG_CONFIG_HOME=$work/.config \
  XDG_CACHE_HOME=$work/.cache QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
mkdir -p "$work/Downloads"
log=$XDG_DATA_HOME/Quillmoss/kvo/log/kvo-app-$(date +%Y-%-m-%-d).log
info=http://127.0.0.1:53317/api/parcelnet/v2/info

fail() { echo "FAIL: $*"; for f in "$work"/*.txt "$log"; do echo "--- $f"; cat "$f" 2>/dev/null || true; done; exit 1; }

hard=$(ulimit -Hn)
[[ $hard == unlimited || $hard -ge 4096 ]] || { echo "hard open-file limit $hard: skipped"; exit 77; }
timeout -s TERM 100 prlimit --nofile=1024:4096 "$app" -v &
pid=$!
source "$(dirname "$0")/../wait_until.sh"
wait_until 60 "the server never answered" curl -s -o /dev/null --max-time 2 "$info"
program=$(pgrep -P "$pid")  # prlimit became the program
grep -E '^Max open files +4096 +4096' "/proc/$program/limits" >/dev/null ||
  fail "the open-file limit was not raised: $(grep 'Max open files' "/proc/$program/limits")"

ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
before=$(ticks)
SECONDS=0
python3 - "$info" >"$work/clients.txt" 2>&1 <<'PY' || fail "the idle clients failed"
import resource, select, socket, subprocess, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = [socket.create_connection(("127.0.0.1", 53317), timeout=10) for _ in range(1100)]
print("OPEN", len(held), flush=True)
started = time.monotonic()
answer = subprocess.run(["curl", "-s", "-o", "/dev/null", "--max-time", "30", "-w", "%{http_code}", sys.argv[1]],
                        capture_output=True, text=True).stdout
print("INFO", answer, round(time.monotonic() - started, 2), flush=True)
# Every one of them is closed by the server in time: the ones over its cap at once, the others
# after its request time-out.
poller = select.poll()
by_fd = {s.fileno(): s for s in held}
for fd in by_fd:
    poller.register(fd, select.POLLIN)
deadline = time.monotonic() + 60
while by_fd and time.monotonic() < deadline:
    for fd, _ in poller.poll(1000):
        try:
            data = by_fd[fd].recv(1)
        except ConnectionError:
            data = b""
        if not data:
            poller.unregister(fd)
            by_fd.pop(fd).close()
print("LEFT", len(by_fd), round(time.monotonic() - started, 2), flush=True)
PY
elapsed=$SECONDS
busy=$(( $(ticks) - before ))
kill -0 "$program" 2>/dev/null || fail "the program ended"

grep -q '^OPEN 1100$' "$work/clients.txt" || fail "the clients could not connect"
grep -q '^INFO 200 ' "$work/clients.txt" || fail "/info did not answer while the connections were held"
grep -q '^LEFT 0 ' "$work/clients.txt" || fail "idle connections stayed open"
# A CPU spinning on refused accepts would use about 100 ticks a second.
((busy < elapsed * 50)) || fail "the program used $busy ticks of CPU in $elapsed s"
curl -s -o /dev/null --max-time 30 "$info" || fail "/info no longer answers"
echo "idle connections end-to-end: ok ($(tr '\n' ' ' <"$work/clients.txt"), $busy ticks in $elapsed s)"
