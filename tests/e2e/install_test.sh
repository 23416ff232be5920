#!/usr/bin/env bash
# Installs the build into a temporary prefix and into a DESTDIR staging folder, checks the launcher,
# icons, manual page and metadata with the desktop's own validators, uninstalls a third install,
# then starts the installed program on a virtual display inside a private network namespace: its
# window carries the launcher's class, and launch at login points at the installed program.
set -euo pipefail
build=$1
id=$2
sandbox=${3:-}
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not installed (scripts/install-deps.sh)"; exit 1; }
done

source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/wait_until.sh"
work_up

fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
launcher=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
icons=$prefix/share/icons/hicolor
for file in "$prefix/bin/quillmoss" "$launcher" "$metainfo" "$icons/scalable/apps/$id.svg" \
  "$prefix/share/man/man1/quillmoss.1"; do
  [[ -s $file ]] || fail "not installed: $file"
done
[[ -x $prefix/bin/quillmoss ]] || fail "the installed program is not executable"
# The previews module, where the program looks for it relative to itself.
[[ -s $prefix/lib/quillmoss/libquillmoss-previews.so ]] || fail "the previews module is not installed"
for size in 48 128 256; do
  png=$icons/${size}x${size}/apps/$id.png
  [[ -s $png ]] || fail "not installed: $png"
  # A PNG's width and height are the two big-endian words after its signature and header name.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x$height"
done

# The same files land under DESTDIR, and nothing outside it.
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/stage.log" || { cat "$work/stage.log"; fail "DESTDIR install"; }
[[ $(ls -A "$work/stage") == usr ]] || fail "DESTDIR holds more than the prefix: $(ls -A "$work/stage")"
diff <(cd "$prefix" && find . -type f | sort) <(cd "$work/stage/usr" && find . -type f | sort) \
  || fail "a DESTDIR install differs from a prefix install"

# The launcher's keys, and the entry as installed through Debian 12's validator.
key() { sed -n "s/^$1=//p" "$launcher"; }
[[ $(key Exec) == quillmoss ]] || fail "Exec=$(key Exec)"
[[ $(key Icon) == "$id" ]] || fail "Icon=$(key Icon)"
[[ $(key StartupWMClass) == "$id" ]] || fail "StartupWMClass=$(key StartupWMClass)"
[[ $(key Categories) == "Network;FileTransfer;" ]] || fail "Categories=$(key Categories)"
for name in Name GenericName Comment; do [[ -n $(key "$name") ]] || fail "no $name"; done
desktop-file-validate "$launcher" || fail "desktop-file-validate"
# The metadata names the home page of the deployment's web site, or none; a release and a content rating.
site=${4:-}
if [[ -n $site ]]; then
  grep -qF "<url type=\"homepage\">$site/index.html</url>" "$metainfo" || fail "the metadata's home page is not $site"
else
  ! grep -q '<url' "$metainfo" || fail "the metadata names a home page without a web site: $(grep '<url' "$metainfo")"
fi
! grep -q 'example' "$metainfo" || fail "the metadata names a made-up site"
grep -q '<release version="[0-9.]*" date="[0-9-]*"' "$metainfo" || fail "the metadata lists no release"
grep -q '<content_rating type="oars-1.1">' "$metainfo" || fail "the metadata has no content rating"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the launcher the metadata names.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# Uninstalling removes every installed file and the folders the install created; a file of
# someone else's in one of them keeps that folder and itself.
again=$work/again
cmake --install "$build" --prefix "$again" >"$work/again.log" || { cat "$work/again.log"; fail "install"; }
: >"$again/share/applications/other.desktop"
cmake --build "$build" --target uninstall >"$work/uninstall.log" || { cat "$work/uninstall.log"; fail "uninstall"; }
left=$(cd "$again" && find . -mindepth 1 | sort | paste -sd' ')
[[ $left == "./share ./share/applications ./share/applications/other.desktop" ]] || fail "uninstalling left: $left"

[[ -x $sandbox ]] || { echo "lan-sandbox not found: start skipped"; exit 77; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: start skipped"; exit 77; }
done
xvfb_up
export DISPLAY=:$display_number

home=$work/home
mkdir -p "$home/Downloads" "$home/.local/share/Quillmoss" "$home/run"
chmod 700 "$home/run"
echo '{"pn_launch_at_startup": true}' >"$home/.local/share/Quillmoss/preferences.json"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb "$sandbox" run -- timeout -s TERM 60 "$prefix/bin/quillmoss" &
pids+=($!)
window_of_class() { xdotool search --onlyvisible --class "^${id//./\\.}\$" >/dev/null 2>&1; }
wait_until 120 "no window of class $id showed" window_of_class

login=$home/.config/autostart/quillmoss.desktop
[[ -f $login ]] || fail "no launch-at-login entry"
grep -qxF "Exec=\"$prefix/bin/quillmoss\" \"autostart\"" "$login" || fail "the login entry runs $(grep '^Exec=' "$login")"
echo "ok"
