# Discovery harness peers in the hosts of sandbox_lan.sh, for the discovery test and benchmark
# (sourced). The caller sets `harness` and has called sandbox_lan_up.

# peer HOST NAME ARGS...: starts the harness in host HOST with the home of NAME (made on first
# use, kept after); output in NAME.log.
peer() {
  local host=$1 name=$2
  shift 2
  local home=$work/$name-home
  mkdir -p "$home"
  "$sandbox" exec "$prefix-$host" -- env HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" ASAN_OPTIONS=detect_leaks=0 \
    timeout -s TERM 60 "$harness" --alias "$name" "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
}

# in_host HOST COMMAND...: runs COMMAND in host HOST.
in_host() { local host=$1; shift; "$sandbox" exec "$prefix-$host" -- "$@"; }

# Waits for every started peer.
finish() { for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done; pids=(); }
# Ends every started peer now, and waits for them.
stop_peers() { kill "${pids[@]}" 2>/dev/null; finish; }
