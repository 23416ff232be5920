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
"$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  build/asan-ubsan/tests/ui_shell_tests --gtest_filter='ShellScreenshots.*'
"$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  build/asan-ubsan/tests/ui_transfer_tests --gtest_filter='TransferScreenshots.*'
"$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  build/asan-ubsan/tests/ui_connections_tests --gtest_filter='ConnectionsScreenshots.*'
"$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  build/asan-ubsan/tests/ui_filemanager_tests --gtest_filter='FileManagerScreenshots.*'
"$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  build/asan-ubsan/tests/ui_drive_tests --gtest_filter='DriveScreenshots.*'
ls "$out"
