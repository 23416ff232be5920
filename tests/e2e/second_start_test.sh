#!/usr/bin/env bash
# The single-instance check of a real start, inside a private network namespace, against a stand-in
# for a running instance on 127.0.0.1:53317: when it answers the show request with success the
# start ends at once with exit code 0; when it refuses, the start goes on.
set -euo pipefail
app=$1
sandbox=${2:-}

if [[ ${3:-} != --inside ]]; then
  [[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
  exec "$sandbox" run -- bash "$0" "$app" "$sandbox" --inside
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

export HOME=$work XDG_DATA_HOME=$work/.local/share XDG_CONFIG_HOME=$work/.config \
  XDG_CACHE_HOME=$work/.cache QT_QPA_PLATFORM=offscreen
log=$XDG_DATA_HOME/Quillmoss/kvo/log/kvo-app-$(date +%Y-%-m-%-d).log
requests=$work/requests

fail() { echo "FAIL: $*"; echo "--- log:"; cat "$log" 2>/dev/null || true; exit 1; }
source "$(dirname "$0")/wait_until.sh"

# A running instance as far as the show route goes: answers every POST with the given status and
# writes down the path it was asked for.
stand_in() {
  python3 - "$1" "$requests" <<'PY' &
import http.server, sys
status, record = int(sys.argv[1]), sys.argv[2]
class Show(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        with open(record, "a") as out:
            out.write(self.path + "\n")
        self.send_response(status)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", 53317), Show).serve_forever()
PY
  pids+=($!)
  wait_until 60 "the stand-in never listened" bash -c 'exec 3<>/dev/tcp/127.0.0.1/53317'
}

# The running instance answers: this start ends with 0 before it opens its window (one that went
# on would run until killed).
stand_in 200
rc=0
timeout -s KILL 90 "$app" || rc=$?
[[ $rc == 0 ]] || fail "the start ended with $rc"
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pn_show_token"])' \
  "$XDG_DATA_HOME/Quillmoss/preferences.json")
[[ $(cat "$requests") == "/api/parcelnet/v2/show?token=$token" ]] || fail "asked for: $(cat "$requests")"
grep -qF '当前应用默认目录为：' "$log" || fail "the log was not written before the exit"
grep -qF 'start args:' "$log" && fail "the start went on after the running instance answered"

# The running instance refuses (a wrong token): this start goes on.
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
stand_in 403
timeout -s TERM 60 "$app" &
pids+=($!)
wait_until 60 "the start did not go on" grep -qF 'start args: []' "$log"
grep -qF '    [INFO] [Init] 禁止二次启动出现异常：' "$log" || fail "no line about the refused show request"
echo "ok"
