# A private network of lan-sandbox hosts for one end-to-end test or benchmark (sourced). The
# caller sets `sandbox` and `prefix`; sandbox_lan_up makes `work` and `pids`, and the hosts, the
# started processes and the work folder are gone when the script exits.

# sandbox_lan_up HOSTS: a work folder and a private network of HOSTS hosts.
sandbox_lan_up() {
  work=$(mktemp -d)
  pids=()
  trap sandbox_lan_down EXIT
  "$sandbox" up "$1" "$prefix" >/dev/null || { echo "FAIL: lan-sandbox up"; exit 1; }
}

sandbox_lan_down() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  "$sandbox" down "$prefix" >/dev/null 2>&1
  rm -rf "$work"
  exit "$rc"
}

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
expect() { grep -qF -- "$2" "$work/$1.log" || fail "$1 never showed: $2"; }
