#!/usr/bin/env bash
# A hostile host in a private network floods the group with announcements, each from a new device
# identity and with a 63 KB alias, at 100 a second: the listener hears a few a second from it,
# its log lines stay short, and its server keeps answering /info throughout. Then one announcement
# that lists a third host's address 50 times makes at most one request to that host.
# Skipped (77) without lan-sandbox, root, python3 or curl.
set -uo pipefail
harness=$1
sandbox=${2:-}
flooder=$(dirname "$0")/announce_flood.py
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
command -v python3 >/dev/null && command -v curl >/dev/null || { echo "no python3 or curl: skipped"; exit 77; }

prefix=qf
source "$(dirname "$0")/../sandbox_lan.sh"
sandbox_lan_up 3
source "$(dirname "$0")/../harness_peers.sh"
source "$(dirname "$0")/../wait_until.sh"

# Host 3 counts every request that reaches its port.
in_host 3 timeout -s TERM 40 python3 -c '
import http.server
class Count(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        print("REQUEST", self.path, flush=True)
        self.send_response(404)
        self.end_headers()
    do_GET = do_POST
    def log_message(self, *args):
        pass
http.server.HTTPServer(("0.0.0.0", 53317), Count).serve_forever()' >"$work/counter.log" 2>&1 &
pids+=($!)

# The victim's server answers, and so its listener is up.
peer 1 victim --ms 25000
wait_until 60 "the victim's server never answered" \
  in_host 3 curl -s -o /dev/null --max-time 1 http://10.77.0.11:53317/api/parcelnet/v2/info

# 1. The flood, with /info asked from the third host every quarter of a second.
in_host 2 timeout -s TERM 20 python3 "$flooder" --rate 100 --seconds 6 --alias-size 63000 >"$work/flood.log" 2>&1 &
flood=$!
answered=0
asked=0
while kill -0 "$flood" 2>/dev/null; do
  asked=$((asked + 1))
  # Answers take well under a second; the time allows for the kernel's resending of a connection
  # request that the flood of datagram fragments crowded out of the virtual network. A starved
  # server does not answer at all.
  if in_host 3 curl -s -o /dev/null --max-time 10 -w '%{http_code} %{time_total}\n' http://10.77.0.11:53317/api/parcelnet/v2/info \
      >>"$work/info.log" && tail -1 "$work/info.log" | grep -q '^200 '; then
    answered=$((answered + 1))
  fi
  sleep 0.25
done
wait "$flood"
grep -q '^SENT 600 ' "$work/flood.log" || fail "the flood did not run: $(cat "$work/flood.log")"
# The first request may beat the flood; a later one is asked while it runs. One whose connection
# request had to be resent can outlast the flood, so only two are certain.
((asked >= 2 && answered == asked)) ||
  fail "/info answered $answered of $asked times during the flood (status and seconds: $(tr '\n' ' ' <"$work/info.log"))"

# 2. One announcement, sent three times, whose address list names the third host 50 times.
sleep 3  # the flooding host's share of the listener comes back
in_host 2 timeout -s TERM 10 python3 "$flooder" --count 1 --repeat-each 3 --all-ips 10.77.0.13 --ip-repeats 50 \
  >>"$work/flood.log" 2>&1
sleep 3  # probes and answers are done
stop_peers

heard=$(grep -c '^LOG \[DISCOVER/UDP\] flood-' "$work/victim.log")
((heard >= 5 && heard <= 60)) || fail "the victim listed $heard flooding identities (expected a few a second)"
longest=$(awk '/^LOG / { if (length($0) > max) max = length($0) } END { print max + 0 }' "$work/victim.log")
((longest < 2000)) || fail "a log line of $longest characters"
requests=$(grep -c '^REQUEST' "$work/counter.log")
((requests <= 1)) || fail "the third host got $requests requests from one announcement"
echo "flood end-to-end: ok ($heard identities listed, /info answered $answered of $asked, $requests request(s) to the named host)"
