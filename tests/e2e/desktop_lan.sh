# Desktop harnesses in lan-sandbox hosts that share one virtual display (sourced by the tests).
# The caller sets `harness`, `sandbox` and `prefix`; desktop_lan_up makes `work`, `pids`, the
# display and the hosts, and everything is undone when the test exits.

# desktop_lan_up HOSTS: a work folder, an Xvfb display and a private network of HOSTS hosts.
desktop_lan_up() {
  work=$(mktemp -d)
  pids=()
  trap desktop_lan_down EXIT
  local display_fd
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 10 -u "$display_fd" display_number || { echo "FAIL: Xvfb did not start"; exit 1; }
  "$sandbox" up "$1" "$prefix" >/dev/null || { echo "FAIL: lan-sandbox up"; exit 1; }
}

desktop_lan_down() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  "$sandbox" down "$prefix" >/dev/null 2>&1
  rm -rf "$work"
  exit "$rc"
}

# desktop_peer SECONDS HOST NAME ARGS...: the harness in host HOST on the display with a fresh
# home of NAME, ended after SECONDS; its output in NAME.log, its pid in `last`.
desktop_peer() {
  local seconds=$1 host=$2 name=$3
  shift 3
  local home=$work/$name-home
  mkdir -p "$home/run" && chmod 700 "$home/run"
  "$sandbox" exec "$prefix-$host" -- env HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
    DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
    timeout -s TERM "$seconds" "$harness" --alias "$name" "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  last=$!
}

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
expect() { grep -qF -- "$2" "$work/$1.log" || fail "$1 never showed: $2"; }
