#!/usr/bin/env bash
# Two instances of the real program, each in a lan-sandbox host, on one virtual display with an
# accessibility bus, used with the keyboard alone: keys go through the X server to the window that
# has the keyboard, and the accessibility bus is only read (which control has the focus, what the
# screens show). On A, Tab reaches B's row in the connections list and Enter opens the
# conversation; the file picker is opened and answered by keys; Shift+Tab reaches the header's
# outbox button, which opens the outbox, and Escape closes it with the focus back on that button;
# Tab reaches Send. On B the offer starts on its first button; Shift+Tab reaches the sender's
# address badge, which Space turns to the whole address; the Options button opens the options; there a
# file is skipped with Space and the other renamed with Enter in its name dialog; Escape goes back
# to the offer, Tab reaches Accept. The renamed file lands byte-identical in B's Downloads and the
# skipped one does not; afterwards each window still has a control with the focus, A's back on
# Send, and both programs end with Ctrl+Q. Pictures with the focus ring go to the artifacts folder. Skipped (77)
# without lan-sandbox, root or the tools.
set -uo pipefail
app=$1
sandbox=${2:-}
artifacts=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../a11y_preflight.sh"
a11y_preflight

prefix=qk
source "$here/../desktop_lan.sh"
desktop_lan_up 2
export DISPLAY=:$display_number
shots=${artifacts:-$work}/keyboard
mkdir -p "$shots"

source "$here/../a11y_desktop.sh"
device_seconds=540  # each step waits on the accessibility bus: slower than a pointer

# keys_to WHO ROLE NAME KEY [PRESSES]: presses KEY in WHO's window until that control has the focus.
keys_to() {
  local who=$1 role=$2 name=$3 key=$4 presses=${5:-40}
  timeout 300 /usr/bin/python3 "$a11y_here/chat/window_driver.py" "$who" key_to "$role" "$name" "$key" "$presses" \
    >>"$work/$who-focus.log" 2>&1
}
# focus_on WHO ROLE NAME [SECONDS]: the focus is on that control (or comes there in time).
focus_on() { ui "$1" wait_focus "$2" "$3" "${4:-30}" >>"$work/$1-focus.log" 2>&1; }
# key WHO KEYS...: keys pressed in WHO's window, which takes the keyboard first.
key() {
  local who=$1
  shift
  activate "$who" || fail "$who's window could not take the keyboard"
  xdotool key --clearmodifiers "$@"
}
has_focus() { [[ -n $(ui "$1" focused) ]]; }

alice_and_bob

# A: Tab goes to B's row; Enter opens the conversation.
activate alice || fail "alice's window could not take the keyboard"
wait_until 30 "alice's window has no control with the focus" has_focus alice
must "Tab never reached alice's list" keys_to alice filler Connections Tab
shot 1-list-focused
must "Tab never reached bob's row in alice's list" keys_to alice "push button" "bob, *" Tab
shot 1-row-focused
key alice Return
field="Type... Press Enter to send"
must "Enter on bob's row did not open the conversation" ui alice wait label "bob(*" 60

# The file picker, opened and answered by keys.
files=$work/files
mkdir -p "$files"
printf 'kept by its new name\n' >"$files/keep.txt"
head -c 40000 /dev/urandom >"$files/skip.bin"
must "Tab never reached the conversation's File button" keys_to alice "push button" File Tab
shot 2-file-button-focused
key alice space
dialog_ready() { [[ -n $(ui alice names dialog) ]] && ui alice focused | grep -q '^text: '; }
dialog_closed() { [[ -z $(ui alice names dialog) ]]; }
wait_until 60 "Space on File did not open the file dialog with its name field focused" dialog_ready
xdotool type --delay 20 "\"$files/keep.txt\" \"$files/skip.bin\""
xdotool key Return
wait_until 60 "Enter did not close the file dialog" dialog_closed
pending_shows() { local name; for name in "$@"; do ui alice wait "list item" "$name" 1 || return 1; done; }
wait_until 60 "the picked files never reached the outbox" pending_shows keep.txt skip.bin
# Without a window manager nobody hands the keyboard back to the main window: done here as one would.
activate alice || fail "alice's window could not take the keyboard"
must "the focus did not come back to File from the file dialog" focus_on alice "push button" File

# The header's outbox button lies before the list: Shift+Tab goes back to it, Space opens the outbox.
must "Shift+Tab never reached the header's outbox button" keys_to alice "push button" "Outbox, *" shift+Tab
shot 3-outbox-button-focused
key alice space
must "the outbox did not open on its first control" focus_on alice "push button" "Clear All"
must "the outbox does not list the picked files" pending_shows keep.txt skip.bin
must "Tab never reached the outbox's entries" keys_to alice "list item" "*" Tab 5
shot 4-outbox-entry-focused
# Escape leaves the outbox; the focus is back on the button that opened it.
key alice Escape
must "Escape did not give the focus back to the outbox button" focus_on alice "push button" "Outbox, *"
must "the outbox was cleared on the way" pending_shows keep.txt skip.bin

# Tab goes on through the list and the conversation to Send, and Space sends.
must "Tab never reached Send" keys_to alice "push button" Send Tab
shot 5-send-focused
key alice space
# B is asked, which may bring its window to the front: A takes the keyboard again to be looked at.
must "bob was never asked to receive" ui bob wait "push button" Accept 120
activate alice || fail "alice's window could not take the keyboard"
must "alice's send screen did not start on its Cancel" focus_on alice "push button" Cancel 60
shot 6-send-waiting

# B: the offer starts on its first button, Options. Shift+Tab goes back to the sender's address
# badge, whose Space shows the whole address.
activate bob || fail "bob's window could not take the keyboard"
must "bob's offer did not start on Options" focus_on bob "push button" Options
shot 7-offer-options-focused
must "Shift+Tab never reached the offered names" keys_to bob filler Files shift+Tab 3
shot 7-offer-names-focused
must "Shift+Tab never reached the sender's address badge" keys_to bob "push button" "#11" shift+Tab 3
key bob space
must "Space on the address badge did not show the whole address" focus_on bob "push button" 10.77.0.11
must "Tab never came back to Options" keys_to bob "push button" Options Tab 5
key bob space
must "the options did not open" ui bob wait "list item" "skip.bin, *" 60
# Space skips the file with the focus, Enter renames the other.
must "Tab never reached the offered files" keys_to bob "list item" "*" Tab 10
keys_to bob "list item" "skip.bin, *" Down 5 || must "the arrows never reached skip.bin" keys_to bob "list item" "skip.bin, *" Up 5
key bob space
must "Space did not skip skip.bin" ui bob wait "list item" "skip.bin, Skipped - *" 30
shot 8-options-file-skipped
keys_to bob "list item" "keep.txt, *" Up 5 || must "the arrows never reached keep.txt" keys_to bob "list item" "keep.txt, *" Down 5
key bob Return
must "Enter on keep.txt did not open its name dialog on the name field" focus_on bob text Rename
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 kept
shot 9-rename-typed
xdotool key Return
must "the rename did not take" ui bob wait "list item" "kept.txt, Renamed - *" 30
activate bob || fail "bob's window could not take the keyboard"
must "the focus did not come back to the renamed file" focus_on bob "list item" "kept.txt, *"
# Escape goes back to the offer, on the button that opened the options; Tab goes on to Accept.
key bob Escape
must "Escape did not give the focus back to Options" focus_on bob "push button" Options
must "Tab never reached Accept" keys_to bob "push button" Accept Tab 8
shot 10-accept-focused
key bob space

# The renamed file lands byte-identical; the skipped one does not land.
landed() { cmp -s "$files/keep.txt" "$work/bob/Downloads/kept.txt"; }
wait_until 120 "kept.txt did not land byte-identical in bob's Downloads" landed
done_receiving() { [[ -z $(ui bob names "push button" | grep -x -e Cancel -e Done) ]]; }
wait_until 60 "bob's progress screen did not close" done_receiving
[[ $(find "$work/bob/Downloads" -type f | wc -l) == 1 ]] || fail "bob's Downloads holds more than the renamed file"

# After the screens of the transfer have closed, each window has a control with the focus: on A,
# Send again, though its window did not have the keyboard when the screens changed.
activate bob
wait_until 30 "bob's window was left without a control with the focus" has_focus bob
shot 11-after-transfer-bob
activate alice
sent() { [[ -z $(ui alice names "push button" | grep -x -e Cancel -e Done) ]]; }
wait_until 60 "alice's transfer screens did not close" sent
must "alice's focus did not come back to Send after the transfer" focus_on alice "push button" Send
shot 12-after-transfer-alice

quit_with_ctrl_q alice bob
echo "keyboard end-to-end: ok"
