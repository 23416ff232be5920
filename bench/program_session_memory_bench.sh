#!/usr/bin/env bash
# The whole program's resident memory over many back-to-back sessions from one peer: the program,
# drawn offscreen with quick save on, in a private network namespace of lan-sandbox, receiving
# SESSIONS sessions of FILES files of 1 KiB each from curl (session_memory_bench --program).
# Prints the resident size every 100 sessions (ten times over fewer than 1,000) and the growth per
# session since the first line, beside nginx's for the same files, each with the load average; it
# should stay flat once the first sessions have warmed the caches. Then BACK_TO_BACK one-file
# sessions with nothing between them: how many offers right after a finished session were refused.
#
#   bash bench/program_session_memory_bench.sh BUILD [SESSIONS] [FILES] [LAN_SANDBOX] [BACK_TO_BACK]
#
# BUILD is a build folder with the program and session_memory_bench (Release for figures that
# stand for the program). Needs root and curl. With HEAPTRACK_DATA=FILE set, the program runs
# under heaptrack and its record lands in FILE.zst (`heaptrack_print FILE.zst` names what grew).
set -uo pipefail
build=$(realpath "$1")
sessions=${2:-1000}
files=${3:-1}
sandbox=${4:-/work/shared/tools/lan-sandbox}
back_to_back=${5:-200}
app=$build/src/app/quillmoss
bench=$build/bench/session_memory_bench
[[ -x $app ]] || { echo "no program at $app"; exit 2; }
[[ -x $bench ]] || { echo "no session_memory_bench at $bench"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }

# Everything below runs inside the sandbox: the program's start-up announcements and scans stay there.
if [[ ${PROGRAM_SESSION_BENCH_INSIDE:-} != 1 ]]; then
  exec "$sandbox" run -- env PROGRAM_SESSION_BENCH_INSIDE=1 HEAPTRACK_DATA="${HEAPTRACK_DATA:-}" \
    bash "$0" "$build" "$sessions" "$files" "$sandbox" "$back_to_back"
fi

# shellcheck source=bench/program_host.sh
source "$(dirname "$0")/program_host.sh"
[[ -n ${HEAPTRACK_DATA:-} ]] && APP_WRAPPER="heaptrack -o $HEAPTRACK_DATA"
start_quick_saving "$HOME/received"
sleep 5  # the start-up scan and announcements are over
echo "program idle: $(rss_kib) KiB resident; load average $(cat /proc/loadavg)"
# A line every 100 sessions, or ten lines over a shorter run.
every=$((sessions >= 1000 ? 100 : (sessions >= 10 ? sessions / 10 : 1)))
"$bench" --program "$port" --pid "$app_pid" --sessions "$sessions" --files "$files" --every "$every" \
  --back-to-back "$back_to_back"
