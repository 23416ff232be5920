#!/usr/bin/env bash
# Starts the stand-in backend with its messaging relay and npm's s3rver as object storage, both on
# 127.0.0.1 (or ADDRESS) with fresh deployment values and data in a temporary folder, and prints the
# line that starts Quillmoss against them. Ctrl+C stops both and removes the folder.
#
#   bash scripts/cloud-sandbox.sh [--address ADDRESS] [BUILD]
#     ADDRESS: where both listen, an address of this network namespace (default 127.0.0.1)
#     BUILD: default build/release, built first when the stand-in is missing
#
# Needs node and npm (scripts/install-deps.sh installs them); s3rver is installed into BUILD once.
set -euo pipefail
cd "$(dirname "$0")/.."
address=127.0.0.1
if [[ ${1:-} == --address ]]; then
  address=${2:?--address needs an address}
  shift 2
fi
build=${1:-build/release}
build=$(realpath -m "$build")
backend=$build/src/standin/quillmoss-backend
if [[ ! -x $backend ]]; then
  [[ $build == "$PWD/build/release" ]] || { echo "no stand-in backend in $build: build it first" >&2; exit 1; }
  cmake --preset release >/dev/null
  cmake --build --preset release --target quillmoss quillmoss-backend
fi
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "$tool is needed for s3rver: bash scripts/install-deps.sh" >&2; exit 1; }
done
s3rver=$(bash tests/standin/backend/s3rver/install.sh "$build/s3rver-node")

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoss-cloud.XXXXXX")
pids=()
stop() {
  trap - INT TERM EXIT
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
  echo "stopped"
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

# Fresh values in the forms the program checks; the stand-in reads the same ones.
random() { LC_ALL=C tr -dc "$1" </dev/urandom | head -c "$2" || true; }
export QUILLMOSS_BACKEND_REQUEST_KEY=$(random 'A-Za-z0-9' 32) QUILLMOSS_BACKEND_CRYPT_METHOD=AES \
  QUILLMOSS_BACKEND_SIGN_CODE=$(random '0-9' 3) QUILLMOSS_BACKEND_SIGN_CONSTANT=$(random 'A-Za-z0-9' 14)

# wait_for_line FILE PATTERN NAME: the first line of FILE that matches, once its program wrote it.
wait_for_line() {
  local line
  for _ in $(seq 600); do
    line=$(grep -m1 -e "$2" "$1" 2>/dev/null || true)
    [[ -n $line ]] && { echo "$line"; return; }
    for pid in "${pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || { echo "$3 stopped:" >&2; cat "$1" >&2; return 1; }
    done
    sleep 0.1
  done
  echo "$3 did not start within a minute:" >&2
  cat "$1" >&2
  return 1
}

mkdir -p "$work/backend" "$work/s3"
"$backend" --listen "$address:0" --data "$work/backend" >"$work/backend.out" 2>"$work/backend.log" &
pids+=($!)
"$s3rver" -d "$work/s3" -a "$address" -p 0 --configure-bucket quillmoss >"$work/s3rver.log" 2>&1 &
pids+=($!)
backend_url=$(wait_for_line "$work/backend.out" '^listening on ' "the stand-in backend")
backend_url=${backend_url#listening on }
relay_url=$(wait_for_line "$work/backend.out" '^messaging relay on ' "the stand-in backend")
relay_url=${relay_url#messaging relay on }
s3_address=$(wait_for_line "$work/s3rver.log" 'listening on ' "s3rver")
s3_url=http://${s3_address##* }

program_env=(QUILLMOSS_BACKEND_URL="$backend_url" QUILLMOSS_BACKEND_CA_FILE="$work/backend/backend-cert.pem"
  QUILLMOSS_BACKEND_REQUEST_KEY="$QUILLMOSS_BACKEND_REQUEST_KEY" QUILLMOSS_BACKEND_CRYPT_METHOD="$QUILLMOSS_BACKEND_CRYPT_METHOD"
  QUILLMOSS_BACKEND_SIGN_CODE="$QUILLMOSS_BACKEND_SIGN_CODE" QUILLMOSS_BACKEND_SIGN_CONSTANT="$QUILLMOSS_BACKEND_SIGN_CONSTANT"
  QUILLMOSS_IM_URL="$relay_url" QUILLMOSS_IM_APP_ID=1$(random '0-9' 9)
  QUILLMOSS_DRIVE_PASSWORD_KEY=$(random 'A-Za-z0-9' 32))
printf '%s\n' "${program_env[@]}" >"$work/program.env"
cat <<TEXT
stand-in backend: $backend_url (its log, with the sign-up codes it "sends": $work/backend.log)
messaging relay: $relay_url
object storage: $s3_url (s3rver; bucket quillmoss, access key S3RVER, secret key S3RVER, path-style addresses)
Start Quillmoss against them (in another terminal, in a network namespace that reaches $address;
each device with a home of its own; the same values, one a line: $work/program.env):
  env ${program_env[*]} $build/src/app/quillmoss
In the program, add the object storage as a MinIO server with the values above, then choose it.
ready: Ctrl+C stops both
TEXT
wait -n "${pids[@]}" || true
echo "a server stopped by itself:" >&2
tail -n 20 "$work/backend.log" "$work/s3rver.log" >&2
exit 1
