# Sourced by the whole-program benchmarks: starts and stops the program inside the lan-sandbox
# namespace they run in, with a home of its own in a temporary folder $work, removed on exit.
#   start_app [ARGS]         starts $app and waits until /info answers on $port
#   stop_app                 ends the program started last and waits for it
#   start_quick_saving DIR   a first start that writes the settings, then a start with quick save
#                            on, plain HTTP and received files going to DIR
#   start_asking_user        a first start that writes the settings, then a start over plain HTTP
#                            that asks the user about every offer (quick save off)
#   rss_kib                  the program's resident memory
# Set before sourcing: app; port defaults to 53317. A script's own on_exit function, when it has
# one, runs first on exit. APP_WRAPPER, when set, runs the program through that command
# (heaptrack, perf, ...); app_pid is then the program below the wrapper.
port=${port:-53317}
app_pid=
work=$(mktemp -d)

program_home() {
  export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen
  mkdir -p "$HOME/Downloads"
}

info_answers() {
  curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/api/parcelnet/v2/info"
}

start_app() {
  # shellcheck disable=SC2086  # the wrapper is a command line
  ${APP_WRAPPER:-} "$app" "$@" >>"$work/app.out" 2>&1 &
  app_pid=$!
  for _ in $(seq 300); do
    if info_answers; then
      [[ -n ${APP_WRAPPER:-} ]] && app_pid=$(program_below "$app_pid")
      return 0
    fi
    sleep 0.1
  done
  echo "the program never answered /info"; cat "$work/app.out"; exit 1
}

# The program's own process among PID's descendants (a wrapper may start helpers beside it).
program_below() {
  local child
  for child in $(pgrep -P "$1"); do
    [[ $(readlink "/proc/$child/exe") == "$(realpath "$app")" ]] && { echo "$child"; return; }
    program_below "$child"
  done
}

stop_app() {
  [[ -n $app_pid ]] || return 0
  kill "$app_pid" 2>/dev/null
  while kill -0 "$app_pid" 2>/dev/null; do sleep 0.1; done
  app_pid=
}

start_quick_saving() {
  mkdir -p "$1"
  local wrapper=${APP_WRAPPER:-}
  APP_WRAPPER=
  start_app
  stop_app
  python3 - "$XDG_DATA_HOME/Quillmoss/preferences.json" "$1" <<'PY'
import json, sys
path, destination = sys.argv[1], sys.argv[2]
settings = json.load(open(path))
settings.update({"pn_quick_save": True, "pn_https": False, "pn_destination": destination})
json.dump(settings, open(path, "w"))
PY
  APP_WRAPPER=$wrapper
  start_app
}

start_asking_user() {
  start_app
  stop_app
  python3 - "$XDG_DATA_HOME/Quillmoss/preferences.json" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings.update({"pn_quick_save": False, "pn_https": False})
json.dump(settings, open(path, "w"))
PY
  start_app
}

rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$app_pid/status"; }

leave_host() {
  declare -F on_exit >/dev/null && on_exit
  stop_app
  rm -rf "$work"
}
trap leave_host EXIT
program_home
