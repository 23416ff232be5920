# Desktop harnesses in lan-sandbox hosts that share one virtual display (sourced by the tests).
# The caller sets `harness`, `sandbox` and `prefix`.
source "$(dirname "${BASH_SOURCE[0]}")/sandbox_lan.sh"
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"

# desktop_lan_up HOSTS: the private network of sandbox_lan_up and an Xvfb display.
desktop_lan_up() {
  sandbox_lan_up "$1"
  xvfb_up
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
