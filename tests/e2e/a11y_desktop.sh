# The real program in lan-sandbox hosts on one virtual display with an accessibility bus, driven
# through its windows as a user would (sourced by the tests after desktop_lan_up). The caller
# sets `app`, `sandbox`, `prefix`, `work` and `shots`, and may set `device_seconds`, how long a
# started program may run (300 s unless set).
a11y_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$a11y_here/wait_until.sh"

# A session bus of our own on a socket file (abstract sockets stay inside a network namespace)
# that starts no services: only the accessibility bus launcher registers on it.
cat >"$work/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/session-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session-bus
mkdir -p "$work/a11y-run" && chmod 700 "$work/a11y-run"
wait_until 60 "the session bus never listened" test -S "$work/session-bus"
XDG_RUNTIME_DIR=$work/a11y-run /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y.log" 2>&1 &
pids+=($!)

# A failure keeps what each window showed to the accessibility bus with the logs.
eval "logs_and_$(declare -f fail)"
fail() {
  local who
  for who in "${a11y_windows[@]}"; do timeout 60 /usr/bin/python3 "$a11y_here/chat/window_driver.py" "$who" dump >"$work/$who-window.log" 2>&1; done
  logs_and_fail "$@"
}

# The aliases of the programs started, for the pictures and the failure logs.
a11y_windows=()
declare -A device_pids=()
device_env=()

# device HOST NAME [SETTINGS]: the real program in host HOST with the home named NAME (its alias),
# made fresh with further stored settings (JSON members, e.g. '"pn_https": false') on the first
# start and kept as it is on a later one. The caller's `device_env` (NAME=VALUE words, e.g. the
# backend's address) is added to its environment.
device() {
  local host=$1 name=$2 settings=${3:-}
  a11y_windows+=("$name")
  local home=$work/$name
  mkdir -p "$home/run" "$home/Downloads" "$home/.local/share/Quillmoss"
  chmod 700 "$home/run"
  [[ -e $home/.local/share/Quillmoss/preferences.json ]] ||
    printf '{"pn_alias": "%s", "pn_minimize_to_tray": false%s}\n' "$name" "${settings:+, $settings}" \
      >"$home/.local/share/Quillmoss/preferences.json"
  "$sandbox" exec "$prefix-$host" -- env HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
    DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ASAN_OPTIONS=detect_leaks=0 "${device_env[@]}" \
    timeout -s TERM "${device_seconds:-300}" "$app" >"$work/$name.log" 2>&1 &
  pids+=($!)
  last=$!
  device_pids[$name]=$last
}

# alice_and_bob: alice in host 1 and bob in host 2, their windows up and each listing the other;
# their pids in `alice_pid` and `bob_pid`.
alice_and_bob() {
  device 1 alice
  alice_pid=$last
  device 2 bob
  bob_pid=$last
  wait_until 120 "alice's window never showed" window_of alice
  wait_until 120 "bob's window never showed" window_of bob
  must "alice never listed bob" ui alice wait "push button" "bob, *" 120
  must "bob never listed alice" ui bob wait "push button" "alice, *" 120
}

# quit_with_ctrl_q WHO...: Ctrl+Q in each window; each program must end cleanly.
quit_with_ctrl_q() {
  local who
  for who in "$@"; do
    activate "$who"
    xdotool key --clearmodifiers ctrl+q
  done
  for who in "$@"; do
    wait "${device_pids[$who]}" || fail "$who ended with exit code $?"
  done
}

# Every program started ends cleanly with Ctrl+Q, or the test fails.
quit_devices() { quit_with_ctrl_q "${a11y_windows[@]}"; }

# ui WHO COMMAND ARGS...: the window driver; a failure says which command failed and how it ended.
# A driver that ended other than by giving up (3) or by its time-out (124) met the accessibility
# bus or the window changing under it: it is started once more.
ui() {
  local rc attempt
  for attempt in 1 2; do
    timeout 90 /usr/bin/python3 "$a11y_here/chat/window_driver.py" "$@"
    rc=$?
    ((rc == 0)) && return 0
    echo "window driver: '$*' ended with exit code $rc" >&2
    ((rc == 3 || rc == 124)) && return "$rc"
  done
  return "$rc"
}
# click WHO ROLE NAME: a pointer click on that control of WHO's window, brought to the top first.
click() { activate "$1" && ui "$1" click "$2" "$3"; }
must() { local what=$1; shift; "$@" || fail "$what"; }
# The shown window titled for WHO on this display, if there is one now.
shown_window() { /usr/bin/python3 "$a11y_here/x11_window.py" "Quillmoss - $1" 2>/dev/null; }
# The shown window titled for WHO, looked for again for about 20 s.
window_of() {
  local id
  for _ in $(seq 100); do
    id=$(shown_window "$1")
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "no shown window is titled 'Quillmoss - $1'; the named windows: $(named_windows)" >&2
  return 1
}
named_windows() {
  local id
  for id in $(xdotool search --name . 2>/dev/null); do
    printf '%s ' "$id '$(xdotool getwindowname "$id" 2>/dev/null)'"
  done
}
# The windows overlap (no window manager): the one used comes to the top and takes the keyboard.
# It is asked again until the server reports the focus there: a program may still move the focus
# as it starts (a dialog, a page that takes the keyboard), and xdotool's own wait gives up silently.
activate() {
  local id focused=
  id=$(window_of "$1") || return 1
  for _ in $(seq 40); do
    xdotool windowraise "$id" windowfocus --sync "$id" 2>/dev/null
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [[ $focused == "$id" ]] && return 0
    sleep 0.5
  done
  echo "$1's window $id never took the keyboard; it is on ${focused:-nothing}; the named windows: $(named_windows)" >&2
  return 1
}

# shot NAME: a picture of each window shown on this display at this moment (a test with a display
# per program has the others elsewhere).
shot() {
  local who id
  command -v import >/dev/null || return 0
  for who in "${a11y_windows[@]}"; do
    id=$(shown_window "$who")
    [[ -n $id ]] || continue
    xdotool windowraise "$id"
    sleep 0.5  # the server draws the raised window before the picture
    import -window "$id" "$shots/$1-$who.png" 2>/dev/null
  done
  return 0
}

