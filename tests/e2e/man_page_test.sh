#!/usr/bin/env bash
# The manual page that is installed with the program: man and groff read it without a warning, and
# it names every option that the program's --help names.
set -euo pipefail
page=$1
app=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v man >/dev/null || { echo "man not installed: skipped"; exit 77; }
[[ -s $page ]] || fail "no manual page at $page"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l failed: $warnings"
[[ -z $warnings ]] || fail "man warns: $warnings"
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[[ -z $warnings ]] || fail "groff warns: $warnings"

shown=$(groff -man -Tascii -P -cbou "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT "DEPLOYMENT SETTINGS"; do
  grep -q "^$section" <<<"$shown" || fail "no section $section"
done
help=$(QT_QPA_PLATFORM=offscreen "$app" --help) || fail "--help failed"
options=$(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u)
[[ -n $options ]] || fail "--help names no option"
for option in $options; do
  grep -qF -- "$option" <<<"$shown" || fail "the manual page does not name $option"
done
grep -q "QUILLMOSS_BACKEND_URL" <<<"$shown" || fail "the manual page names no deployment setting"
echo "ok"
