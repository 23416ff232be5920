#!/usr/bin/env bash
# Takes pictures of the desktop shell under Xvfb, inside a private network, into
# build/artifacts/screens/light and .../dark (not committed), in every locale, Arabic mirrored:
# the screens one by one from their tests, then the whole program in English and Arabic at the
# default and the smallest window. QM_SCREENSHOT_DARK= or QM_SCREENSHOT_DARK=1 takes only one of
# them. Build first: cmake --build --preset asan-ubsan (the ui_*_tests and quillmoss).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${QM_SCREENSHOT_DARK+chosen} ]]; then
  QM_SCREENSHOT_DARK= "$0"
  exec env QM_SCREENSHOT_DARK=1 "$0"
fi
export QM_SCREENSHOT_DARK
theme=$([[ -n $QM_SCREENSHOT_DARK ]] && echo dark || echo light)
out="$PWD/build/artifacts/screens/$theme"
mkdir -p "$out"
sandbox=$(command -v lan-sandbox || echo /work/shared/tools/lan-sandbox)
# Runs each PROGRAM:SUITE given, a test program with its pictures' test suite.
shoot() {
  for shots in "$@"; do
    "$sandbox" run -- xvfb-run -a -s "-screen 0 1920x1080x24" \
      env QT_QPA_PLATFORM=xcb QM_SCREENSHOT_DIR="$out" \
      ASAN_OPTIONS=detect_leaks=0 \
      "build/asan-ubsan/tests/${shots%%:*}" --gtest_filter="${shots#*:}.*"
  done
}
shoot ui_shell_tests:ShellScreenshots ui_transfer_tests:TransferScreenshots ui_transfer_tests:ReceiveScreenshots \
  ui_connections_tests:ConnectionsScreenshots ui_filemanager_tests:FileManagerScreenshots \
  ui_drive_tests:DriveScreenshots ui_clipboard_tests:ClipboardScreenshots ui_account_tests:AccountScreenshots \
  ui_settings_tests:SettingsScreenshots ui_settings_tests:DebugScreenshots \
  ui_chat_tests:CloudFileCardScreenshots ui_chat_tests:LanFileCardScreenshots
# These take the light and the dark theme, English and Arabic themselves (and check what they
# show): the light pass takes them, with the theme in their pictures' names.
if [[ -z $QM_SCREENSHOT_DARK ]]; then
  shoot ui_chat_tests:SentFileOutcomeScreenshots ui_transfer_tests:ProgressScreenshots ui_dialogs_tests:DialogScreenshots \
    ui_connections_tests:HomeHeaderScreenshots ui_settings_tests:SettingsLanguageSwitchScreenshots \
    ui_filemanager_tests:FileManagerLanguageSwitchScreenshots ui_clipboard_tests:ClipboardLanguageSwitchScreenshots
fi

# The whole program, started with a fresh home in each language, its window shot at the default
# size and at the smallest, and after Tab has moved the focus a few times.
app=build/asan-ubsan/src/app/quillmoss
if [[ -x $app ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for locale in en ar; do
    home="$work/$locale"
    mkdir -p "$home/Downloads" "$home/.local/share/Quillmoss" "$home/run"
    chmod 700 "$home/run"
    echo "{\"pn_theme\": \"$theme\", \"pn_locale\": \"$locale\", \"pn_minimize_to_tray\": false}" \
      >"$home/.local/share/Quillmoss/preferences.json"
    # One shell inside the sandbox runs the display, the program and the shots.
    "$sandbox" run -- env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" ASAN_OPTIONS=detect_leaks=0 \
      xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        app=$1 shots=$2 locale=$3
        QT_QPA_PLATFORM=xcb timeout -s TERM 120 "$app" >"$HOME/app.log" 2>&1 &
        window=
        for _ in $(seq 300); do
          window=$(xdotool search --onlyvisible --name "^Quillmoss( - .*)?\$" 2>/dev/null | head -1) && [[ -n $window ]] && break
          sleep 0.1
        done
        [[ -n $window ]] || { echo "the window of $locale never showed"; cat "$HOME/app.log"; exit 1; }
        sleep 3
        import -window "$window" "$shots/program-$locale.png"
        xdotool windowsize --sync "$window" 400 500 || true
        sleep 1.5
        import -window "$window" "$shots/program-$locale-smallest.png"
        xdotool windowfocus --sync "$window" key --delay 100 Tab Tab Tab || true
        sleep 0.5
        import -window "$window" "$shots/program-$locale-smallest-focus.png"
        kill %1 2>/dev/null || true
        wait 2>/dev/null || true
      ' program "$PWD/$app" "$out" "$locale"
  done
fi
ls "$out"
