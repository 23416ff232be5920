# A private network of lan-sandbox hosts for one end-to-end test or benchmark (sourced). The
# caller sets `sandbox` and `prefix`, a few letters naming the test; sandbox_lan_up makes `work`
# and `pids`, and the hosts, the started processes and the work folder are gone when the script
# exits.
source "$(dirname "${BASH_SOURCE[0]}")/machine_lock.sh"

# sandbox_lan_up HOSTS: a work folder and a private network of HOSTS hosts, PREFIX-1 to PREFIX-HOSTS.
# The network's name, `prefix` with two digits added, is locked for as long as this test or a
# process it started lives (machine_lock.sh), so no other test can make or remove it meanwhile;
# a name left over by a test that was killed is passed over.
sandbox_lan_up() {
  work=$(mktemp -d)
  pids=()
  lan_prefix=
  trap sandbox_lan_down EXIT
  local stem=$prefix attempt from=
  for ((attempt = 0; attempt < 90; attempt++)); do
    lock_number "lan-$stem" 10 99 $from || break
    if ! ip netns list | grep -q "^$stem$locked_number-lan\b"; then
      prefix=$stem$locked_number
      lan_prefix=$prefix
      "$sandbox" up "$1" "$prefix" >/dev/null || { echo "FAIL: lan-sandbox up $1 $prefix"; exit 1; }
      return 0
    fi
    unlock_number "$locked_fd"
    from=$((locked_number + 1))
  done
  echo "FAIL: no free name for a private network of $stem"
  exit 1
}

sandbox_lan_down() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [[ -n $lan_prefix ]] && "$sandbox" down "$lan_prefix" >/dev/null 2>&1
  rm -rf "$work"
  exit "$rc"
}

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
expect() { grep -qF -- "$2" "$work/$1.log" || fail "$1 never showed: $2"; }
