#!/usr/bin/env bash
# Starts the program with a fresh home inside a private network namespace, checks what the first
# start-up step wrote to the daily log, and stops it.
set -euo pipefail
app=$1
sandbox=${2:-}
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }

home=$(mktemp -d)
pid=
cleanup() {
  local rc=$?
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
  exit "$rc"
}
trap cleanup EXIT

export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
  XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=offscreen
log_dir=$XDG_DATA_HOME/Quillmoss/kvo/log
mkdir -p "$log_dir/old-folder" "$home/Downloads"
echo stale >"$log_dir/kvo-app-2001-1-1.log"

fail() { echo "FAIL: $*"; echo "--- log:"; cat "$log_dir"/*.log 2>/dev/null || true; exit 1; }

source "$(dirname "$0")/wait_until.sh"
logged() { grep -qF -- "$1" "$log_dir"/kvo-app-*.log; }
wait_for() { wait_until 60 "the log never showed: $1" logged "$1"; }

"$sandbox" run -- timeout -s TERM 60 "$app" -v autostart &
pid=$!
wait_for 'autoStart = true'

log_file=$log_dir/kvo-app-$(date +%Y-%-m-%-d).log
[[ -f $log_file ]] || fail "no log file named $log_file"
[[ $(ls -A "$log_dir") == "$(basename "$log_file")" ]] || fail "old log entries were not deleted: $(ls -A "$log_dir")"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}([0-9]{3})?    \[INFO\] \[Init\] 当前应用默认目录为：'"$home"'/Downloads$' "$log_file" \
  || fail "default folder line"
grep -qF '    [INFO] [Init] 禁止二次启动出现异常：' "$log_file" || fail "single-instance line"
grep -qF '    [INFO] [Init] start args: [-v, autostart]' "$log_file" || fail "arguments line"
grep -qF '    [INFO] [Init] autoStartMinimized = false' "$log_file" || fail "minimised start line"

# The server starts before the window is built: its line comes before the second step's first one,
# which follows the window's first frame.
wait_for '[Init] start init im'
server_started=$(grep -nF '[Server] Server started.' "$log_file" | head -1 | cut -d: -f1)
second_step=$(grep -nF '[Init] start init im' "$log_file" | head -1 | cut -d: -f1)
[[ -n $server_started && $server_started -lt $second_step ]] || fail "the server started after the window's first frame"
echo "ok"
