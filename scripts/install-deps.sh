#!/usr/bin/env bash
# Installs every Debian package Quillmoss needs to build, run and test. Idempotent; run as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config python3 lld
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev
  libboost1.81-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libmpv-dev qtkeychain-qt6-dev libqrencode-dev
  # the reader of drive folder listings
  libexpat1-dev
  # the launcher icons rendered from the drawn logo
  librsvg2-bin
  # tests
  libgtest-dev libgmock-dev googletest sqlite3 openssl curl python3-cryptography
  xvfb xauth iproute2 dbus-daemon gnome-keyring zbar-tools
  # the installed launcher and metadata files checked by their validators
  desktop-file-utils appstream
  # the manual page read by its own tools
  man-db groff-base
  # the WebDAV servers the cloud-drive tests run against
  apache2 libnginx-mod-http-dav-ext lighttpd lighttpd-mod-webdav
  # fuzz targets (libFuzzer and the sanitizer runtimes; 16 is the first to capture structured bindings)
  clang-16 libclang-rt-16-dev
  # window tests: key presses, a tray host; the toolkit's Chinese texts and a Chinese font
  xdotool xclip trayer qt6-translations-l10n fonts-wqy-microhei
  # window tests driven through the accessibility bus; window pictures
  python3-dogtail python3-xlib at-spi2-core imagemagick
  # Japanese, Korean and Arabic screen fonts
  fonts-kacst
  # the web-share page driven in a real browser (playwright-core comes from npm)
  chromium
  # the test video of the video preview
  ffmpeg
  # the baseline the transfer and web-share benchmarks are held against
  nginx
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser tests and the object store of the backend tests run on node and install their packages
# with npm. A node installed from elsewhere (which brings its own npm) is kept: Debian's npm conflicts with it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  # Several builds may install at once on one machine: wait for the package locks instead of failing.
  # The update's lock on the package lists has no time-out of its own, so it is tried again for as long.
  for attempt in {1..90}; do
    apt-get -o DPkg::Lock::Timeout=900 update -qq && break
    ((attempt < 90)) || exit 1
    sleep 10
  done
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
