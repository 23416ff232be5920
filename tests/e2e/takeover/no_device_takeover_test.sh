#!/usr/bin/env bash
# Three hosts: A knows B, which serves HTTPS, by its certificate. C then claims to be B, first by
# announcements naming B's id and fingerprint with plain HTTP, then over HTTPS with a certificate
# of its own. A's record of B keeps B's address, HTTPS and fingerprint, and nothing but answers
# to the announcements reaches C. Skipped (77) without lan-sandbox, root, the ip command, python3
# or openssl.
set -uo pipefail
harness=$1
sandbox=${2:-}
impostor=$(dirname "$0")/impostor.py
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
command -v ip >/dev/null || { echo "no ip command: skipped"; exit 77; }
command -v python3 >/dev/null && command -v openssl >/dev/null || { echo "no python3 or openssl: skipped"; exit 77; }

prefix=tk
source "$(dirname "$0")/../sandbox_lan.sh"
sandbox_lan_up 3
source "$(dirname "$0")/../harness_peers.sh"
source "$(dirname "$0")/../wait_until.sh"
shows() { grep -qF -- "$2" "$work/$1.log"; }

# A listens; B announces its HTTPS server once A does, and A records it.
peer 1 a --ms 55000 --stop-file "$work/stop"
wait_until 30 "a never listened" shows a "Bind UDP multicast port"
peer 2 b --ms 55000 --stop-file "$work/stop" --https
wait_until 30 "a never recorded b" shows a "[DISCOVER/UDP] b (10.77.0.12, model: Linux)"
fingerprint=$(awk '$1 == "FINGERPRINT" { print $2; exit }' "$work/b.log")
[[ -n $fingerprint ]] || fail "b told no fingerprint"
claim=(--did sp_b --alias b --fingerprint "$fingerprint")

# 1. C announces itself as B over plain HTTP.
in_host 3 timeout -s TERM 30 python3 "$impostor" "${claim[@]}" --protocol http --seconds 5 >"$work/c-http.log" 2>&1
wait_until 30 "a never turned down the plain-HTTP claim" shows a "Ignored a claim from 10.77.0.13 (port 53317, http) to be b"

# 2. C announces itself as B over HTTPS, with a certificate of its own.
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=b -days 1 -keyout "$work/c-key.pem" -out "$work/c-cert.pem" \
  >/dev/null 2>&1 || fail "no certificate for c"
in_host 3 timeout -s TERM 30 python3 "$impostor" "${claim[@]}" --protocol https --cert "$work/c-cert.pem" \
  --key "$work/c-key.pem" --seconds 5 >"$work/c-https.log" 2>&1
wait_until 30 "a never turned down the HTTPS claim" shows a "Ignored a claim from 10.77.0.13 (port 53317, https) to be b"

touch "$work/stop"
finish
grep -q '^ANNOUNCED [1-9]' "$work/c-http.log" && grep -q '^ANNOUNCED [1-9]' "$work/c-https.log" || fail "c announced nothing"
# A's record of B is still B's.
expect a "RECORD b 10.77.0.12:53317 https $fingerprint"
! grep -q '^RECORD .* 10\.77\.0\.13:' "$work/a.log" || fail "a recorded c: $(grep '^RECORD' "$work/a.log")"
# What reached C: answers to its announcements, nothing else.
others=$(grep -h '^REQUEST' "$work/c-http.log" "$work/c-https.log" | grep -v '^REQUEST POST /api/parcelnet/v2/register$')
[[ -z $others ]] || fail "c was sent more than answers: $others"
answers=$(cat "$work/c-http.log" "$work/c-https.log" | grep -c '^REQUEST')
connections=$(cat "$work/c-http.log" "$work/c-https.log" | grep -c '^CONNECTION')
echo "no device takeover end-to-end: ok ($answers answers reached c over $connections connections)"
