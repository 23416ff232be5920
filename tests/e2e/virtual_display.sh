# A work folder and a virtual X display for end-to-end tests (sourced).
source "$(dirname "${BASH_SOURCE[0]}")/machine_lock.sh"

# work_up: makes `work` and `pids`; the started processes and the folder are gone when the script exits.
work_up() {
  work=$(mktemp -d)
  pids=()
  trap work_down EXIT
}

work_down() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# xvfb_up [LOW HIGH]: a display of our own, its number (200 to 299 unless given) locked for as long
# as this test or a process it started lives (machine_lock.sh); sets `display_number`, logs to
# $work/xvfb-N.log. A number that an X server outside these tests already serves is passed over.
xvfb_up() {
  local low=${1:-200} high=${2:-299}
  local from= attempt display_fd ready xvfb
  for ((attempt = 0; attempt <= high - low; attempt++)); do
    lock_number display "$low" "$high" $from || break
    # Xvfb writes its number to this pipe once it takes connections.
    exec {display_fd}<> <(:)
    Xvfb ":$locked_number" -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp \
      >"$work/xvfb-$locked_number.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    ready=
    local deadline=$((SECONDS + 60))
    while [[ -z $ready ]] && ((SECONDS < deadline)) && kill -0 "$xvfb" 2>/dev/null; do
      read -r -t 1 -u "$display_fd" ready || true
    done
    exec {display_fd}>&-
    if [[ -n $ready ]]; then
      display_number=$locked_number
      return 0
    fi
    kill -0 "$xvfb" 2>/dev/null && { echo "FAIL: Xvfb :$locked_number did not start within 60 s"; exit 1; }
    wait "$xvfb" || true
    unset 'pids[-1]'
    unlock_number "$locked_fd"
    from=$((locked_number + 1))
  done
  echo "FAIL: no display number from $low to $high could be had; the last Xvfb said:"
  cat "$work"/xvfb-*.log 2>/dev/null
  exit 1
}
