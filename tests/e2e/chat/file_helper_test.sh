#!/usr/bin/env bash
# One user on two devices through the cloud: the stand-in backend with its messaging relay and
# s3rver as the user's object storage run in a third lan-sandbox host; two instances of the real
# program ("desk" and "laptop") share one virtual display with an accessibility bus and are
# driven through their windows. Desk registers the account by SMS code, laptop signs in to it;
# desk configures the storage in the file helper's settings, opens the file helper, sends a text
# and a small file to all devices; both must show in laptop's file helper. Pictures of both
# windows at each step (file helper with messages, storage configuration, file-helper settings,
# address detection, the smallest window) go to the artifacts folder. Then desk sends a text to
# laptop alone, which runs the address detection first. Skipped (77) without lan-sandbox, root,
# node or the desktop tools.
set -uo pipefail
app=$1
backend=$2
sandbox=${3:-}
artifacts=${4:-}
binary_dir=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
[[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
[[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
for tool in Xvfb xdotool dbus-daemon curl node npm /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
/usr/bin/python3 -c 'import dogtail, Xlib' 2>/dev/null || { echo "python3-dogtail or python3-xlib not installed: skipped"; exit 77; }
s3rver=$(bash "$here/../../standin/backend/s3rver/install.sh" "${binary_dir:-/tmp}/s3rver-node") ||
  { echo "s3rver cannot be installed: skipped"; exit 77; }

prefix=qf
source "$here/../desktop_lan.sh"
desktop_lan_up 3
export DISPLAY=:$display_number
shots=${artifacts:-$work}/file-helper
mkdir -p "$shots"
source "$here/../a11y_desktop.sh"

# The deployment values the program and the stand-in share (made up for the tests).
export QUILLMOSS_BACKEND_REQUEST_KEY=0123456789abcdefghijklmnopqrstuv QUILLMOSS_BACKEND_CRYPT_METHOD=AES \
  QUILLMOSS_BACKEND_SIGN_CODE=101 QUILLMOSS_BACKEND_SIGN_CONSTANT=abcdefghijklmn \
  QUILLMOSS_DRIVE_PASSWORD_KEY=abcdefghijklmnopqrstuvwxyz012345 QUILLMOSS_IM_APP_ID=1400000000
server=10.77.0.13
mkdir -p "$work/backend" "$work/s3"
"$sandbox" exec "$prefix-3" -- env ASAN_OPTIONS=detect_leaks=0 "$backend" --listen "$server:8443" \
  --data "$work/backend" --relay-port 8444 --test-routes >"$work/backend.log" 2>&1 &
pids+=($!)
"$sandbox" exec "$prefix-3" -- "$s3rver" -d "$work/s3" -a "$server" -p 4569 --configure-bucket quillmoss \
  >"$work/s3rver.log" 2>&1 &
pids+=($!)
wait_until 60 "the stand-in never listened" grep -q "messaging relay on" "$work/backend.log"
wait_until 60 "s3rver never listened" grep -q listening "$work/s3rver.log"
device_env=(QUILLMOSS_BACKEND_URL="https://$server:8443" QUILLMOSS_IM_URL="wss://$server:8444"
  QUILLMOSS_BACKEND_CA_FILE="$work/backend/backend-cert.pem")

device 1 desk
device 2 laptop
wait_until 120 "desk's window never showed" window_of desk
wait_until 120 "laptop's window never showed" window_of laptop
shot 1-started

mobile=13800138000
password=secret-123
# type_into WHO NAME TEXT [ROLE]: the text typed into WHO's field named NAME.
type_into() {
  must "$1's field $2 did not take the pointer" click "$1" "${4:-text}" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 20 "$3"
}
sms_code() {
  "$sandbox" exec "$prefix-3" -- curl -sk "https://$server:8443/test-only/sms-code?mobile=$mobile&scene=1" |
    sed -n 's/.*"code": *"\([0-9]*\)".*/\1/p'
}

# Desk registers the account with the code the stand-in "sent".
must "desk's sign-in button did not answer" click desk "push button" "Not logged in"
must "desk's login page never opened" ui desk wait "push button" Register 60
must "desk's Register did not answer" click desk "push button" Register
must "desk's register page never opened" ui desk wait "push button" "Send Code" 60
type_into desk Phone "$mobile"
must "desk's Send Code did not answer" click desk "push button" "Send Code"
wait_until 60 "the stand-in never sent a code" test -n "$(sms_code)"
type_into desk "Verification Code" "$(sms_code)"
type_into desk Password "$password" "password text"
shot 2-register
must "desk's Register did not answer" click desk "push button" Register
wait_until 60 "desk's registration never finished" bash -c "! timeout 60 /usr/bin/python3 '$here/window_driver.py' desk wait 'push button' 'Send Code' 1"

# Laptop signs in to the same account.
must "laptop's sign-in button did not answer" click laptop "push button" "Not logged in"
must "laptop's login page never opened" ui laptop wait "push button" Login 60
type_into laptop Phone "$mobile"
type_into laptop Password "$password" "password text"
must "laptop's Login did not answer" click laptop "push button" Login
wait_until 60 "laptop's sign-in never finished" bash -c "! timeout 60 /usr/bin/python3 '$here/window_driver.py' laptop wait 'push button' Login 1"
shot 3-signed-in

# Desk opens the file helper and configures the storage from its settings.
must "desk's file helper entry never showed" ui desk wait "push button" "All devices" 60
must "desk's file helper entry did not answer" click desk "push button" "All devices"
field="Type... Press Enter to send"
must "desk's file helper never opened" ui desk wait text "$field" 60
shot 4-file-helper-empty
must "desk's WAN Settings did not answer" click desk "push button" "WAN Settings"
# The entry shows its fixed Chinese title; screen readers hear it in the window's language.
must "desk's file-helper settings never opened" ui desk wait "push button" "Storage access settings" 60
shot 5-file-helper-settings
must "desk's storage entry did not answer" click desk "push button" "Storage access settings"
must "desk's storage management never opened" ui desk wait "push button" "Add New" 60
shot 6-storage-management
must "desk's Add New did not answer" click desk "push button" "Add New"
must "desk's storage editor never opened" ui desk wait text "Server Address" 60
# s3rver as a MinIO-like server: the kind from the list, the fields typed, path-style addresses.
must "desk's provider list did not answer" click desk "combo box" "*"
sleep 1
xdotool key Down Return
type_into desk "Server Address" "http://$server:4569"
type_into desk "Access Key" S3RVER
type_into desk "Secret Key" S3RVER "password text"
type_into desk "Bucket Name (Required)" quillmoss
must "desk's path-style switch did not answer" click desk "check box" "Enable Path Style"
shot 7-storage-editor
must "desk's Save did not answer" click desk "push button" Save
must "the saved configuration never showed" ui desk wait "radio button" "Private MinIO server-quillmoss" 60
must "desk's configuration could not be chosen" click desk "radio button" "Private MinIO server-quillmoss"
wait_until 60 "the stand-in never took desk's choice" grep -q "storage" "$work/backend.log"
shot 8-storage-chosen

# Back in the file helper, desk sends a text and a small file to all its devices.
for _ in 1 2 3; do
  ui desk wait text "$field" 1 && break
  activate desk
  xdotool key Escape
done
must "desk's file helper never came back" ui desk wait text "$field" 30
text="From the desk through the cloud"
type_into desk "$field" "$text"
xdotool key Return
# shows WHO TEXT: some control of WHO's windows holds TEXT (read whole: a closed pipe fails the dump).
shows() { [[ $(ui "$1" dump) == *"$2"* ]]; }
wait_until 60 "the text never showed in desk's file helper" shows desk "$text"
printf 'a small file through the relay and the storage\n' >"$work/note.txt"
must "desk's File button did not answer" click desk "push button" File
wait_until 60 "the file dialog never opened" bash -c "[[ -n \$(timeout 60 /usr/bin/python3 '$here/window_driver.py' desk names dialog) ]]"
sleep 1
xdotool type --delay 20 "$work/note.txt"
xdotool key Return
wait_until 60 "the file dialog never closed" bash -c "[[ -z \$(timeout 60 /usr/bin/python3 '$here/window_driver.py' desk names dialog) ]]"
must "desk's Send did not answer" click desk "push button" Send
wait_until 120 "the file never showed in desk's file helper" shows desk note.txt
shot 9-desk-sent

# Laptop finds both in its own file helper.
must "laptop's file helper entry did not answer" click laptop "push button" "All devices"
wait_until 120 "the text never reached laptop's file helper" shows laptop "$text"
wait_until 120 "the file never reached laptop's file helper" shows laptop note.txt
shot 10-laptop-received

# Desk sends to one own device, laptop, in the automatic mode: the address detection runs first
# and decides between the LAN and the cloud. Its dialog may stand for only a second: its picture
# is taken as soon as it shows.
must "desk's row of laptop never showed" ui desk wait "push button" "laptop, *" 60
must "desk's row of laptop did not answer" click desk "push button" "laptop, *"
must "desk's conversation with laptop never opened" ui desk wait label "My Device - laptop" 60
direct="From the desk to the laptop alone"
type_into desk "$field" "$direct"
xdotool key Return
dialog=
for _ in $(seq 300); do
  dialog=$(xdotool search --onlyvisible --name "^IP Detection" 2>/dev/null | head -1)
  [[ -n $dialog ]] && break
  sleep 0.1
done
[[ -n $dialog ]] || fail "the address detection never opened for a send to one device"
command -v import >/dev/null && import -window "$dialog" "$shots/12-ip-detection-desk.png" 2>/dev/null
wait_until 30 "the address detection never closed" \
  bash -c "[[ -z \$(xdotool search --onlyvisible --name '^IP Detection' 2>/dev/null) ]]"
wait_until 60 "the text to laptop never showed in desk's conversation" shows desk "$direct"
shot 13-one-device

# Both windows at the smallest size, each with its file helper and its file card.
must "desk's file helper entry did not answer" click desk "push button" "All devices"
must "desk's file helper never came back" ui desk wait label "Send files to all devices" 60
xdotool windowsize --sync "$(window_of desk)" 400 500
xdotool windowsize --sync "$(window_of laptop)" 400 500
shot 14-smallest

quit_devices
echo "file helper end-to-end: ok"
