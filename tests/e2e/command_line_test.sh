#!/usr/bin/env bash
# The command line of the real program, inside a private network namespace with a fresh home each
# time: the help and the version are answered on standard output, an unknown or malformed line is
# refused on standard error with exit code 2, and a menu command that fails exits non-zero; none of
# them starts anything (the home stays empty, nothing runs on past the answer).
set -euo pipefail
app=$1
sandbox=${2:-}

if [[ ${3:-} != --inside ]]; then
  [[ -x $sandbox ]] || { echo "lan-sandbox not found: skipped"; exit 77; }
  exec "$sandbox" run -- bash "$0" "$app" "$sandbox" --inside
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run CASE EXIT STREAM PATTERN LEFT -- ARGS...: STREAM (out or err) holds PATTERN (is empty for an
# empty PATTERN) and the other stream is empty; LEFT is what the home holds afterwards: its files and
# empty folders, sorted.
run() {
  local what=$1 want_exit=$2 stream=$3 pattern=$4 left=$5
  shift 6
  local home=$work/home
  rm -rf "$home" && mkdir -p "$home/run" && chmod 700 "$home/run"
  [[ $what != *"unwritable"* ]] || { mkdir -p "$home/.local"; : >"$home/.local/share"; }
  local code=0
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=offscreen \
    timeout -s KILL 60 "$app" "$@" >"$work/out" 2>"$work/err" || code=$?
  [[ $code == "$want_exit" ]] || fail "$what: exit $code, not $want_exit (stderr: $(head -c 300 "$work/err"))"
  local other=err
  [[ $stream == out ]] || other=out
  if [[ -n $pattern ]]; then
    grep -q -- "$pattern" "$work/$stream" || fail "$what: std$stream lacks '$pattern': $(head -c 300 "$work/$stream")"
  else
    [[ ! -s $work/$stream ]] || fail "$what: std$stream is not empty: $(head -c 300 "$work/$stream")"
  fi
  [[ ! -s $work/$other ]] || fail "$what: std$other is not empty: $(head -c 300 "$work/$other")"
  local found
  found=$(cd "$home" && find . -mindepth 1 \( -type d -empty -o ! -type d \) ! -path ./run | sed 's|^\./||' | sort | paste -sd' ')
  [[ $found == "$left" ]] || fail "$what: the home holds '$found', not '$left'"
}

menu_files=".local/share/file-manager/actions/quillmoss-extra.desktop .local/share/kio/servicemenus/quillmoss-extra.desktop"
#   case                         exit stream pattern                 left in the home    arguments
run "help"                         0 out "^Usage: quillmoss"          ""  -- --help
run "short help"                   0 out "--register-context-menu KEY" "" -- -h
run "help with verbose"            0 out "^Usage: quillmoss"          ""  -- -v --help
run "version"                      0 out "^Quillmoss [0-9]"           ""  -- --version
run "short version"                0 out "^Quillmoss [0-9]"           ""  -- -V
run "unknown option"               2 err "frobnicate"                 ""  -- --frobnicate
run "unknown word"                 2 err "'send'"                     ""  -- send /etc/hostname
run "compacted options"            2 err "--help"                     ""  -- -vV
run "malformed key"                2 err "'../evil'"                  ""  -- --register-context-menu ../evil Title
run "register without title"       2 err "TITLE"                      ""  -- --register-context-menu extra
run "unregister with more"         2 err "'more'"                     ""  -- --unregister-context-menu extra more
run "chosen without path"          2 err "PATH"                       ""  -- --context-menu add_to_kvo
run "chosen missing file"          1 err "no such file"               ""  -- --context-menu add_to_kvo "$work/missing"
run "register unwritable"          1 err "cannot write"               ".local/share" -- --register-context-menu extra Title
run "register"                     0 out ""                           "$menu_files" -- --register-context-menu extra Title

if ((failures)); then echo "$failures failed"; exit 1; fi
echo "ok"
