# Waiting in end-to-end tests (sourced): on a condition, never for a fixed time. The deadlines
# are generous, for a loaded two-core machine; a passing run goes on as soon as the condition holds.

# wait_until SECONDS WHAT COMMAND...: runs COMMAND, its output dropped, until it succeeds; after
# SECONDS the test fails (the caller's `fail`) with WHAT.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "$what"
    sleep 0.2
  done
}
