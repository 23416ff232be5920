# Numbered things that every test on this machine shares (X display numbers, lan-sandbox network
# names), taken under an exclusive lock per number (sourced).
#
# The lock is an open file description held with flock. Every process the test starts inherits
# it, so a number stays taken until the test and the last of its processes have ended, however
# the test ends: a display freed by an Xvfb that was stopped first is not handed to another test
# while that test's clients or cleanup may still reach it. Lock files are opened, never replaced
# or removed: a file made anew over a held one would let a second test lock the same number.
machine_lock_dir=/tmp/quillmoss-e2e-locks

# lock_number KIND LOW HIGH [FROM]: holds the lock of the first number that no one else holds,
# looking from FROM (a random one by default) up to HIGH and round from LOW; sets `locked_number`
# and `locked_fd`. Returns 1 when every number of the range is held.
lock_number() {
  local kind=$1 low=$2 high=$3
  local count=$((high - low + 1))
  local from=${4:-$((low + RANDOM % count))}
  local step number fd
  mkdir -p -m 1777 "$machine_lock_dir"
  for ((step = 0; step < count; step++)); do
    number=$((low + (from - low + step) % count))
    exec {fd}<>"$machine_lock_dir/$kind-$number.lock" || continue
    if flock -n "$fd"; then
      locked_number=$number
      locked_fd=$fd
      return 0
    fi
    exec {fd}>&-
  done
  echo "every $kind number from $low to $high is held by another test" >&2
  return 1
}

# unlock_number FD: gives a number up at once, one that nothing of this test has used.
unlock_number() {
  local fd=$1
  exec {fd}>&-
}
