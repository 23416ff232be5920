#!/usr/bin/env bash
# The whole program offered files by strangers all at once: COUNT hosts' worth of offers of about
# 63 MB (690,000 files) each, posted together to the program over plain HTTP with quick save off,
# in a private network namespace of lan-sandbox, while /info is asked every 50 ms. Reported: how
# each offer was answered, the program's peak resident memory beside the aim of 512 MiB, its
# resident memory 10 s after the last answer, and the slowest and middle /info answers beside the
# aim of 1 s.
#
#   bash bench/program_offer_flood_bench.sh BUILD [COUNT] [FILES] [LAN_SANDBOX]
#
# BUILD is a build folder with the program built (Release for figures that stand for the program:
# the sanitizers' allocator holds several times the memory). Needs root, python3 and curl.
set -uo pipefail
build=$(realpath "$1")
count=${2:-8}
files=${3:-690000}
sandbox=${4:-/work/shared/tools/lan-sandbox}
app=$build/src/app/quillmoss
[[ -x $app ]] || { echo "no program at $app"; exit 2; }
[[ -x $sandbox ]] || { echo "lan-sandbox not found: $sandbox"; exit 2; }

if [[ ${PROGRAM_OFFER_FLOOD_INSIDE:-} != 1 ]]; then
  exec "$sandbox" run -- env PROGRAM_OFFER_FLOOD_INSIDE=1 bash "$0" "$build" "$count" "$files" "$sandbox"
fi

# shellcheck source=bench/program_host.sh
source "$(dirname "$0")/program_host.sh"
start_asking_user
sleep 5  # the start-up scan and announcements are over

offer=$work/offer.json
python3 - "$offer" "$files" <<'PY'
import sys
path, files = sys.argv[1], int(sys.argv[2])
with open(path, "w") as out:
    out.write('{"info":{"alias":"Stranger","version":"2.0","deviceModel":null,"deviceType":"desktop",'
              '"fingerprint":"STRANGER","port":53317,"protocol":"http","download":false},"files":{')
    out.write(",".join('"%d":{"id":"%d","fileName":"f%d.bin","size":1,"fileType":"application/octet-stream"}' % (i, i, i)
                       for i in range(files)))
    out.write("}}")
PY
echo "offer: $(stat -c %s "$offer") bytes, $files files, $count at once"

# /info every 50 ms until told to stop; one line of milliseconds per answer (-1: none within 5 s).
probe_stop=$work/probe.stop
(
  while [[ ! -e $probe_stop ]]; do
    ms=$(curl -s -o /dev/null --max-time 5 -w '%{time_total}' "http://127.0.0.1:$port/api/parcelnet/v2/info" \
         && true) || ms=-1
    awk -v t="$ms" 'BEGIN { printf "%.0f\n", (t < 0 ? -1 : t * 1000) }'
    sleep 0.05
  done
) >"$work/info.ms" &
probe=$!

pids=()
for i in $(seq "$count"); do
  curl -s -o "$work/answer.$i" -w '%{http_code}\n' --max-time 120 --data-binary @"$offer" \
    "http://127.0.0.1:$port/api/parcelnet/v2/prepare-upload" >"$work/status.$i" &
  pids+=($!)
done
# An offer that waits for the user is not answered: the others are, and the one waiting is left.
deadline=$((SECONDS + 120))
while ((SECONDS < deadline)); do
  answered=$(cat "$work"/status.* 2>/dev/null | grep -c .)
  ((answered >= count - 1)) && break
  sleep 0.5
done
sleep 10
rss_after=$(rss_kib)
peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$app_pid/status")
touch "$probe_stop"
wait "$probe"
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done

echo "answers: $(cat "$work"/status.* 2>/dev/null | sort | uniq -c | awk '{ printf "%s x %s  ", $1, $2 }')"
printf 'peak resident: %d MiB (aim: under 512 MiB); 10 s after the answers: %d MiB\n' $((peak / 1024)) $((rss_after / 1024))
sort -n "$work/info.ms" | awk '
  { ms[NR] = $1; if ($1 < 0) missed++ }
  END { printf "/info: %d answers, middle %d ms, slowest %d ms, %d unanswered (aim: each within 1000 ms)\n",
               NR, ms[int((NR + 1) / 2)], ms[NR], missed }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
