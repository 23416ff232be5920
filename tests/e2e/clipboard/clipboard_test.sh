#!/usr/bin/env bash
# Two instances of the real program, each in a lan-sandbox host with an X display of its own (so
# two clipboards), with clipboard sync switched on: alice asks bob for clipboard sync from her
# connections list and bob allows it in the question that opens; a text copied by another program
# on either display, Chinese included, then reaches the other clipboard and its history, and is
# never sent back. A third host that names alice's device id is refused (201); with bob's switch
# off, alice's text is refused (203). Pictures of the windows go to the artifacts folder. Skipped
# (77) without lan-sandbox, root or the tools.
set -uo pipefail
# The tools that copy its Chinese texts and look for its windows by title (xclip, xdotool) need a
# UTF-8 locale; a caller's may be plain C.
export LC_ALL=C.UTF-8
app=$1
sandbox=${2:-}
artifacts=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../a11y_preflight.sh"
a11y_preflight xclip curl sqlite3

prefix=qc
source "$here/../desktop_lan.sh"
desktop_lan_up 3
alice_display=:$display_number
xvfb_up
bob_display=:$display_number
shots=${artifacts:-$work}/clipboard
mkdir -p "$shots"
source "$here/../a11y_desktop.sh"

# on WHO COMMAND...: the command with WHO's display.
on() {
  local who=$1
  shift
  if [[ $who == alice ]]; then DISPLAY=$alice_display "$@"; else DISPLAY=$bob_display "$@"; fi
}
# copy_on WHO TEXT: another program owns WHO's clipboard with TEXT (xclip serves it until the next copy).
copy_on() {
  printf '%s' "$2" | on "$1" xclip -selection clipboard -loops 0 2>/dev/null &
  pids+=($!)
}
# ui_of WHO ARGS...: the window driver on WHO's window, pointer moves on WHO's display.
ui_of() { on "$1" ui "$@"; }
export -f ui_of on ui
export alice_display bob_display a11y_here
clipboard_of() { on "$1" timeout 5 xclip -selection clipboard -o 2>/dev/null; }
holds() { [[ $(clipboard_of "$1") == "$2" ]]; }
history() { sqlite3 "$work/$1/.local/share/Quillmoss/kvo.db" "$2"; }
logged() { cat "$work/$1"/.local/share/Quillmoss/kvo/log/*.log 2>/dev/null | grep -qF -- "$2"; }
paired() { [[ $(history "$1" "SELECT enable_clipboard_sync FROM device_setting_tb WHERE did = '$2'") == 1 ]]; }
# The pairing state of both sides, for a failure.
pairings() { local who; for who in alice bob; do echo "$who:"; history "$who" "SELECT * FROM device_setting_tb"; done; }
did_of() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["__device_id"])' \
  "$work/$1/.local/share/Quillmoss/preferences.json"; }

# Over HTTPS, where each side also proves who it is by its certificate.
sync_on='"pn_auto_sync_clipboard": true, "pn_https": true'
DISPLAY=$alice_display device 1 alice "$sync_on"
DISPLAY=$bob_display device 2 bob "$sync_on"
bob_pid=$last
on alice wait_until 120 "alice's window never showed" window_of alice
on bob wait_until 120 "bob's window never showed" window_of bob
must "alice never listed bob" ui_of alice wait "push button" "bob, *" 120
must "bob never listed alice" ui_of bob wait "push button" "alice, *" 120
alice_did=$(did_of alice) && bob_did=$(did_of bob) || fail "the device ids were not stored"

# Alice asks through the menu of bob's row, opened with the Menu key on the row she clicked (its
# first entry); bob's question names her and waits for him.
on alice activate alice
must "alice could not click bob's row" ui_of alice click "push button" "bob, *"
wait_until 30 "bob's row never took alice's keyboard focus" bash -c "ui_of alice focused | grep -q '^push button: bob, '"
on alice xdotool key Menu
sleep 1
on alice xdotool key Down Return
must "bob was never asked" ui_of bob wait label "alice asks to sync the clipboard automatically" 60
question=$(on bob xdotool search --onlyvisible --name "^alice asks to sync the clipboard automatically\$" | head -1)
[[ -n $question ]] || fail "bob's question has no window"
on bob xdotool windowraise "$question"
sleep 0.5
on bob import -window "$question" "$shots/1-question-bob.png" 2>/dev/null
must "bob's Allowed did not answer" ui_of bob click "push button" Allowed
wait_until 30 "alice never recorded bob's consent ($bob_did): $(pairings)" paired alice "$bob_did"
wait_until 30 "bob never recorded alice ($alice_did): $(pairings)" paired bob "$alice_did"

# Copied by another program while neither window has the focus: it reaches the other side once.
text='剪贴板同步 works: 你好, bob!'
copy_on alice "$text"
wait_until 20 "alice's copy never reached bob's clipboard" holds bob "$text"
wait_until 20 "bob's history never recorded alice's text" \
  bash -c "[[ \$(sqlite3 '$work/bob/.local/share/Quillmoss/kvo.db' \"SELECT sender FROM clipboard_content_tb WHERE content = '$text'\") == alice ]]"
sleep 4  # anything sent back would have arrived by now
[[ $(history alice "SELECT count(*) FROM clipboard_content_tb") == 0 ]] || fail "bob sent alice's text back"
holds alice "$text" || fail "alice's clipboard changed"

reply='来自 bob 的回复'
copy_on bob "$reply"
wait_until 20 "bob's copy never reached alice's clipboard" holds alice "$reply"
sleep 4
[[ $(history bob "SELECT count(*) FROM clipboard_content_tb") == 1 ]] || fail "alice sent bob's text back"

# Bob's clipboard page lists what arrived.
on bob activate bob
must "bob's clipboard page did not open" ui_of bob click "page tab" "Clipboard"
must "bob's clipboard page does not list alice's text" ui_of bob wait label "$text" 30
on bob shot 2-history
on alice shot 2-alice

# A host that only names alice's id is refused and changes nothing.
message() {  # ALIAS DID TEXT: a clipboard message as a peer sends it
  printf '{"id":"e2e","messageType":2,"data":"%s","senderAlias":"%s","senderDeviceId":"%s","receiverAlias":"bob","receiverDeviceId":"%s","status":0,"timestamp":"2026-01-01T00:00:00.000","base64Encoded":true}' \
    "$(printf '%s' "$3" | base64 -w0)" "$1" "$2" "$bob_did"
}
bob_ip=10.77.0.12  # host i of lan-sandbox is 10.77.0.(10+i)
answer=$("$sandbox" exec "$prefix-3" -- curl -sk -w ' %{http_code}' -H 'Content-Type: application/json' \
  --data "$(message alice "$alice_did" forged)" "https://$bob_ip:53317/api/parcelnet/v2/sync-clipboard")
[[ $answer == '{"message":"接收到剪贴板信息，被对方设备拒收"} 201' ]] || fail "a forged sender was answered: $answer"
holds bob "$text" || holds bob "$reply" || fail "a forged text reached bob's clipboard"

# Bob's switch off: alice's next text is refused with 203 and logged as such.
kill "$bob_pid" 2>/dev/null
wait "$bob_pid" 2>/dev/null
/usr/bin/python3 - "$work/bob/.local/share/Quillmoss/preferences.json" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings["pn_auto_sync_clipboard"] = False
json.dump(settings, open(path, "w"))
PY
DISPLAY=$bob_display device 2 bob
on bob wait_until 120 "bob's window never showed again" window_of bob
must "bob never listed alice again" ui_of bob wait "push button" "alice, *" 120
copy_on alice 'not for bob'
wait_until 30 "alice never logged bob's refusal" logged alice "同步剪贴板到设备失败：状态码：203"
holds bob 'not for bob' && fail "bob took a text with his switch off"
echo "PASS"
