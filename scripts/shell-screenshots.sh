#!/usr/bin/env bash
# Takes pictures of the desktop shell under Xvfb, inside a private network, into
# build/artifacts/screens (not committed). Build first: cmake --build --preset asan-ubsan.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build/artifacts/screens"
mkdir -p "$out"
sandbox=$(command -v lan-sandbox || echo /work/shared/tools/lan-sandbox)
"$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  build/asan-ubsan/tests/ui_shell_tests --gtest_filter='ShellScreenshots.*'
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
