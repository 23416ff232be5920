#!/usr/bin/env bash
# Takes pictures of the desktop shell under Xvfb, inside a private network, into
# build/artifacts/screens/light and .../dark (not committed), in every locale, Arabic mirrored.
# QM_SCREENSHOT_DARK= or QM_SCREENSHOT_DARK=1 takes only one of them. Build first:
# cmake --build --preset asan-ubsan.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${QM_SCREENSHOT_DARK+chosen} ]]; then
  QM_SCREENSHOT_DARK= "$0"
  exec env QM_SCREENSHOT_DARK=1 "$0"
fi
export QM_SCREENSHOT_DARK
out="$PWD/build/artifacts/screens/$([[ -n $QM_SCREENSHOT_DARK ]] && echo dark || echo light)"
mkdir -p "$out"
sandbox=$(command -v lan-sandbox || echo /work/shared/tools/lan-sandbox)
# Each test program with its pictures' test suite.
for shots in ui_shell_tests:ShellScreenshots ui_transfer_tests:TransferScreenshots \
  ui_connections_tests:ConnectionsScreenshots ui_filemanager_tests:FileManagerScreenshots \
  ui_drive_tests:DriveScreenshots ui_clipboard_tests:ClipboardScreenshots ui_account_tests:AccountScreenshots; do
  "$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
    env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
    ASAN_OPTIONS=detect_leaks=0 \
    "build/asan-ubsan/tests/${shots%%:*}" --gtest_filter="${shots#*:}.*"
done
ls "$out"
