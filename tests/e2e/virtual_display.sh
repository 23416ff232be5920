# A work folder and a virtual X display for end-to-end tests (sourced).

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

# xvfb_up: a display of our own (Xvfb picks a free number and writes it to a pipe), logged to
# $work/xvfb.log; sets `display_number`.
xvfb_up() {
  local display_fd
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 10 -u "$display_fd" display_number || { echo "FAIL: Xvfb did not start"; exit 1; }
}
