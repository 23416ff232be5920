#!/usr/bin/env bash
# Two instances of the real program, each in a lan-sandbox host, on one virtual display with an
# accessibility bus, driven through their windows as a user would: on A the conversation with B
# is opened from the connections list; a text is typed and Enter sends it; two files and a folder
# are picked with the file dialogs, a copied file is pasted with the copy-file shortcut and a file
# is dropped on the page over the X drag-and-drop protocol; Send sends the files; B accepts on its
# receive screen. Everything must land byte-identical in B's Downloads (the folder's files under
# the folder's name) and both timelines must hold the text (delivered) and the files, in the
# history table and on screen; both programs then end cleanly. Pictures of both windows at
# each step go to the artifacts folder. Skipped (77) without lan-sandbox, root or the tools.
set -uo pipefail
app=$1
sandbox=${2:-}
artifacts=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../a11y_preflight.sh"
a11y_preflight xclip sqlite3

prefix=qh
source "$here/../desktop_lan.sh"
desktop_lan_up 2
export DISPLAY=:$display_number
shots=${artifacts:-$work}/chat
mkdir -p "$shots"

source "$here/../a11y_desktop.sh"

alice_and_bob
shot 1-listed

# A opens the conversation with B from its connections list.
must "alice could not open bob's row" click alice "push button" "bob, *"
field="Type... Press Enter to send"
must "alice's conversation with bob never opened" ui alice wait label "bob(*" 60
shot 2-conversation

# The text first: Enter sends it alone while nothing waits to be sent.
must "alice's text field never took the pointer" click alice text "$field"
text="Hello bob, here come the files"
xdotool type --delay 30 "$text"
shot 2-text-typed
activate alice
xdotool key Return
must "the text never showed in alice's timeline" ui alice wait label "$text" 60
# The keyboard moves on from the field to the Send button, which shows that it has the focus.
xdotool key Tab
wait_until 30 "Tab did not move the keyboard focus from the text field to Send" \
  bash -c "timeout 60 /usr/bin/python3 '$here/window_driver.py' alice focused | grep -qx 'push button: Send'"
shot 2-text-sent-focus-on-send

# Files to send: two picked, a folder with a subfolder, and one copied in a file manager.
files=$work/files
mkdir -p "$files/album/inner"
printf 'first file\n' >"$files/one.txt"
head -c 3000000 /dev/urandom >"$files/two.bin"
printf 'in the folder\n' >"$files/album/a.txt"
head -c 200000 /dev/urandom >"$files/album/inner/b.bin"
head -c 100000 /dev/urandom >"$files/copied.dat"
head -c 50000 /dev/urandom >"$files/dropped.bin"

# pick BUTTON PATHS: opens the picker of BUTTON and types PATHS in its dialog's name field.
pick() {
  must "alice's $1 button did not answer" click alice "push button" "$1"
  wait_until 60 "the $1 dialog never opened" dialog_ready
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_until 60 "the $1 dialog never closed" dialog_closed
}
dialog_open() { [[ -n $(ui alice names dialog) ]]; }
# The dialog is up and its name field has the keyboard.
dialog_ready() { dialog_open && ui alice focused | grep -q '^text: '; }
dialog_closed() { ! dialog_open; }
pending_shows() { local name; for name in "$@"; do ui alice wait "list item" "$name" 1 || return 1; done; }

pick File "\"$files/one.txt\" \"$files/two.bin\""
wait_until 60 "the picked files never reached the outbox" pending_shows one.txt two.bin
pick Folder "$files/album"
wait_until 60 "the folder's files never reached the outbox" pending_shows album/a.txt album/inner/b.bin
# A file copied elsewhere and pasted on the conversation with the copy-file shortcut.
printf 'file://%s\r\n' "$files/copied.dat" | xclip -selection clipboard -t text/uri-list 2>/dev/null &
pids+=($!)
activate alice
wait_until 20 "the copied file never reached the clipboard" bash -c "xclip -selection clipboard -o -t TARGETS | grep -q text/uri-list"
xdotool key --clearmodifiers ctrl+v
wait_until 60 "the pasted file never reached the outbox" pending_shows copied.dat
# A file dragged from a file manager and dropped on the conversation.
activate alice
read -r drop_x drop_y < <(ui alice center list "bob(Linux)") || fail "alice's conversation list has no place"
timeout 60 /usr/bin/python3 "$here/xdnd_drop.py" "$(window_of alice)" "$drop_x" "$drop_y" "$files/dropped.bin" ||
  fail "alice's window did not take the dropped file"
wait_until 60 "the dropped file never reached the outbox" pending_shows dropped.bin
shot 3-outbox
must "alice's Send did not answer" click alice "push button" Send

# B is asked and accepts.
must "bob was never asked to receive" ui bob wait "push button" Accept 120
shot 4-offer
must "bob's Accept did not answer" click bob "push button" Accept

# Everything lands byte-identical in B's Downloads, the folder's files under the folder's name.
sent=(one.txt two.bin album/a.txt album/inner/b.bin copied.dat dropped.bin)
landed() { local f; for f in "${sent[@]}"; do cmp -s "$files/$f" "$work/bob/Downloads/$f" || return 1; done; }
wait_until 180 "the files did not all land byte-identical in bob's Downloads" landed
[[ $(find "$work/bob/Downloads" -type f | wc -l) == "${#sent[@]}" ]] || fail "bob's Downloads holds other files"

# Both histories hold the text, delivered (1), and one row per file.
history() { sqlite3 "$work/$1/.local/share/Quillmoss/kvo.db" "$2"; }
entries() {  # WHO TYPE: the file names of that kind of entry, sorted
  history "$1" "SELECT file_name FROM message_entity_tb WHERE msg_entity_type = '$2' ORDER BY file_name"
}
expected_names=$(printf '%s\n' "${sent[@]}" | LC_ALL=C sort)
all_recorded() {
  [[ $(LC_ALL=C sort <<<"$(entries alice fileSend)") == "$expected_names" ]] &&
    [[ $(LC_ALL=C sort <<<"$(entries bob fileReceive)") == "$expected_names" ]]
}
wait_until 60 "the file entries are not all in both histories" all_recorded
for who in alice bob; do
  [[ $(history "$who" "SELECT status || '|' || data FROM message_entity_tb WHERE msg_entity_type = 'txt'") == "1|$text" ]] ||
    fail "$who's history does not hold the text as delivered"
done
# B's received rows point at the files as they landed.
[[ $(history bob "SELECT count(*) FROM message_entity_tb WHERE msg_entity_type = 'fileReceive'
    AND path = '$work/bob/Downloads/' || file_name") == "${#sent[@]}" ]] || fail "bob's received rows point elsewhere"

# Both windows show the text and an entry per file in the conversation.
# Rows taller than the window scroll out of view, so the conversation's rows are read whole.
# timeline_shows WHO PEER PREFIX: WHO's conversation with PEER has the text and a row per file with PREFIX.
timeline_shows() {
  local rows
  rows=$(ui "$1" rows "$2(*") || return 1
  [[ $(grep -c -F -- "$3" <<<"$rows") == "${#sent[@]}" ]] && grep -q -x -F -- "$text" <<<"$rows"
}
wait_until 60 "alice's conversation does not show the sent entries" timeline_shows alice bob "[Sent] "
must "bob could not open alice's row" click bob "push button" "alice, *"
wait_until 60 "bob's conversation does not show the received entries" timeline_shows bob alice "[Received] "
shot 5-timelines
# The conversation at the smallest window size.
xdotool windowsize --sync "$(window_of alice)" 400 500
xdotool windowsize --sync "$(window_of bob)" 400 500
shot 6-smallest

quit_with_ctrl_q alice bob
echo "conversation end-to-end: ok"
