#!/usr/bin/env bash
# Starts the real program on a virtual X display inside a private network namespace and drives
# its window from outside: the copy-file shortcut, Ctrl+Q, closing with and without
# minimise-to-tray, and the tray icon (with a tray host). Keeps screenshots of the light and the
# dark window in the artifacts folder.
set -euo pipefail
app=$1
sandbox=${2:-}
artifacts=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
for tool in Xvfb xdotool xclip trayer; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done

source "$here/virtual_display.sh"
work_up
xvfb_up
export DISPLAY=:$display_number

fail() { echo "FAIL: $*"; echo "--- log:"; cat "$log_dir"/*.log 2>/dev/null || true; exit 1; }

source "$here/wait_until.sh"

# True when every given path has a row in the pending-send table.
pending() {
  local rows
  rows=$(sqlite3 "$home/.local/share/Quillmoss/kvo.db" "SELECT file_path FROM select_file_tb") || return 1
  for path in "$@"; do grep -qxF -- "$path" <<<"$rows" || return 1; done
}

visible_window() { xdotool search --onlyvisible --name '^Quillmoss( - .*)?$' | head -1; }

in_home() {
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb "$@"
}

# Starts the program with a fresh home whose preferences are $1 (JSON).
start_app() {
  home=$(mktemp -d -p "$work")
  mkdir -p "$home/Downloads" "$home/.local/share/Quillmoss" "$home/run"
  chmod 700 "$home/run"
  echo "$1" >"$home/.local/share/Quillmoss/preferences.json"
  log_dir=$home/.local/share/Quillmoss/kvo/log
  in_home "$sandbox" run -- timeout -s TERM 60 "$app" &
  app_pid=$!
  wait_until 60 "the window never showed" visible_window
  window=$(visible_window)
  xdotool windowfocus --sync "$window"
}

logged() { grep -qF -- "$1" "$log_dir"/kvo-app-*.log; }

ended() { ! kill -0 "$app_pid"; }
# Waits for the program to end by itself; fails unless it ended with exit code 0.
expect_exit_0() {
  wait_until 60 "the program is still running: $1" ended
  local code=0
  wait "$app_pid" || code=$?
  [[ $code == 0 ]] || fail "exit code $code: $1"
}

screenshot() {
  [[ -n $artifacts ]] && command -v import >/dev/null || return 0
  mkdir -p "$artifacts"
  sleep 0.5
  import -window root "$artifacts/$1"
}

# Light window; the copy-file shortcut takes copied files; Ctrl+Q ends the program.
start_app '{"pn_theme": "light"}'
screenshot window-light.png
# The start-up steps log in their order.
wait_until 60 "the second step never started" logged "start init im"
order=("当前应用默认目录为：" "禁止二次启动出现异常：" "start args: " "autoStartMinimized = " "autoStart = " "start init im")
previous=0
for line in "${order[@]}"; do
  at=$(grep -nF -- "$line" "$log_dir"/kvo-app-*.log | head -1 | cut -d: -f1)
  [[ -n $at && $at -gt $previous ]] || fail "start-up line out of order: $line"
  previous=$at
done
printf 'one' >"$home/a.txt"; printf 'two' >"$home/b.txt"
printf 'file://%s\r\nfile://%s\r\n' "$home/a.txt" "$home/b.txt" | xclip -selection clipboard -t text/uri-list &
clip_pid=$!
pids+=("$clip_pid")
wait_until 60 "the copied files never reached the clipboard" bash -c "xclip -selection clipboard -o -t TARGETS | grep -q text/uri-list"
xdotool key --clearmodifiers ctrl+v
wait_until 60 "the copy-file shortcut never fired" logged "检测到应用内粘贴操作"
wait_until 60 "the copied files were not taken" logged "复制的文件路径: [$home/a.txt, $home/b.txt]"
wait_until 60 "the copied files did not reach the pending-send list" pending "$home/a.txt" "$home/b.txt"
kill "$clip_pid" 2>/dev/null || true
# A file-manager entry chosen meanwhile: a second start hands it to the running program and ends.
printf 'three' >"$home/c.txt"
in_home "$sandbox" run -- timeout -s TERM 20 "$app" --context-menu add_to_kvo "$home/c.txt" \
  || fail "handing over a context-menu entry did not end with exit code 0"
wait_until 60 "the context-menu entry did not reach the pending-send list" pending "$home/c.txt"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
expect_exit_0 "Ctrl+Q"

# Dark window; closing it with minimise-to-tray off ends the program after storing the placement.
start_app '{"pn_theme": "dark", "pn_color": "green", "pn_minimize_to_tray": false}'
screenshot window-dark.png
python3 "$here/x11_close.py" "$window"
expect_exit_0 "close with minimise-to-tray off"
grep -q '"pn_window_width": 900' "$home/.local/share/Quillmoss/preferences.json" || fail "size not stored on close"

# Without a tray host the tray warning is logged and the program runs on.
logged "Failed to init tray" || fail "no tray warning without a tray host"

# With a tray host: closing hides the window, a click on the tray icon brings it back.
trayer --edge top --align right --widthtype pixel --width 48 --heighttype pixel --height 32 >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_until 60 "the tray host never showed" xdotool search --name "^panel$"
start_app '{"pn_minimize_to_tray": true}'
logged "Failed to init tray" && fail "tray warning although a tray host runs"
python3 "$here/x11_close.py" "$window"
wait_until 60 "the window did not hide" bash -c '! xdotool search --onlyvisible --name "^Quillmoss( - .*)?$"'
kill -0 "$app_pid" 2>/dev/null || fail "the program ended instead of hiding"
# The panel holds our icon alone, at its right end.
eval "$(xdotool search --name '^panel$' | head -1 | xargs xdotool getwindowgeometry --shell)"
xdotool mousemove $((X + WIDTH - 12)) $((Y + HEIGHT / 2)) click 1
wait_until 60 "a tray click did not show the window" visible_window
window=$(visible_window)
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
expect_exit_0 "Ctrl+Q after the tray"
echo "ok"
