# Tests of the real program driven through its windows (sourced first).

# a11y_preflight [TOOLS...]: ends the test as skipped (77) where it cannot run: without lan-sandbox
# (the caller's `sandbox`), root, the display and accessibility tools, or the further TOOLS.
a11y_preflight() {
  [[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
  [[ $(id -u) == 0 ]] || { echo "not root: skipped"; exit 77; }
  local tool
  for tool in Xvfb xdotool dbus-daemon /usr/libexec/at-spi-bus-launcher "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
  done
  /usr/bin/python3 -c 'import dogtail, Xlib' 2>/dev/null || { echo "python3-dogtail or python3-xlib not installed: skipped"; exit 77; }
}
