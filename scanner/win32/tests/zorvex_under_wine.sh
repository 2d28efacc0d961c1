#!/usr/bin/env bash
# Runs the Windows build's ZorvexMFP.exe under Wine with the test Scanbridge
# source and checks what it leaves behind:
#
#   zorvex_under_wine.sh WINE_RUN WORK ZORVEX_EXE CHECKER_EXE SETTINGS_REG PRESSER_EXE
#
# WORK holds a Wine prefix of its own (kept between runs) whose user's home,
# and with it the documents folder, is WORK/home: the pictures never land in
# the real home. The settings file is imported into the prefix's registry.
# PRESSER_EXE starts the program and confirms its save dialogs, each with
# the name it suggests.
#
# For each kind of page, a three-page scan to the file destination must
# leave Image1.bmp..Image3.bmp, each exactly the source's pattern, no
# Image4.bmp (the name the last save takes before the source runs dry), and
# exit 0. Then, while a first instance holds its data source open, a second
# start must end at once with 0 and scan nothing.
set -euo pipefail
[ $# -eq 6 ] || { echo "usage: $0 WINE_RUN WORK ZORVEX_EXE CHECKER_EXE SETTINGS_REG PRESSER_EXE" >&2; exit 2; }
wine_run=$1 work=$2 zorvex=$3 checker=$4 settings=$5 presser=$6

case "$work" in
  /*) ;;
  *) echo "WORK must be an absolute path: $work" >&2; exit 2 ;;
esac
# A host path as Windows sees it under Wine: drive Z: is the root.
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

prefix=$work/wineprefix
export HOME=$work/home
mkdir -p "$HOME"
export Q455_WINE_TIMEOUT=120
run() { "$wine_run" "$prefix" "$@"; }
# The program's hidden window needs a display: a private Xvfb for each run.
# A second start ends before it makes any window and needs none.
run_shown() { Q455_WINE_DISPLAY=xvfb "$wine_run" "$prefix" "$@"; }
# The program as its user runs it: every dialog confirmed; the log lists them.
run_confirmed() {
  local log=$1
  shift
  run_shown "$presser" "$(windows_path "$log")" "$@"
}
trap 'run --stop' EXIT

run --setup
run regedit /S "$(windows_path "$settings")"

# The documents folder of the prefix's user (Wine links it to $HOME).
docs=
for folder in "$prefix"/drive_c/users/*/Documents; do
  case "$folder" in */users/Public/*) continue ;; esac
  docs=$folder
done
[ -n "$docs" ] && [ -d "$docs" ] || { echo "no documents folder of the user in $prefix/drive_c/users" >&2; exit 1; }
docs_windows=$(windows_path "$(cd "$docs" && pwd -P)")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for kind in colour grey lineart; do
  rm -f "$docs"/Image*.bmp
  status=0
  SCANBRIDGE_TEST_PAGES=3 SCANBRIDGE_TEST_KIND=$kind run_confirmed "$work/dialogs-$kind.log" "$zorvex" || status=$?
  [ "$status" -eq 0 ] || fail "$kind: ZorvexMFP.exe ended with $status"
  run "$checker" "$docs_windows" "$kind" 3 || fail "$kind: the saved pictures differ from the source's pages"
  [ ! -e "$docs/Image4.bmp" ] || fail "$kind: Image4.bmp of the last, empty save was left behind"
  if grep -q '^ZorvexMFP.exe|' "$work/dialogs-$kind.log"; then
    fail "$kind: the program showed messages: $(grep '^ZorvexMFP.exe|' "$work/dialogs-$kind.log" | tr '\n' ' ')"
  fi
done

# One instance at a time. The first holds in EnableDS until the hold file
# is deleted; by then it owns the program's mutex.
rm -f "$docs"/Image*.bmp
hold=$work/hold
rm -f "$hold"
SCANBRIDGE_TEST_HOLD_FILE=$(windows_path "$hold") SCANBRIDGE_TEST_PAGES=2 run_confirmed "$work/dialogs-first.log" "$zorvex" &
first=$!
for _ in $(seq 1200); do
  [ -e "$hold" ] && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
if [ -e "$hold" ]; then
  status=0
  SCANBRIDGE_TEST_PAGES=5 run "$zorvex" || status=$?
  [ "$status" -eq 0 ] || fail "second instance: ended with $status"
  kill -0 "$first" 2>/dev/null || fail "second instance: the first one was gone before the second ended"
  ls "$docs"/Image*.bmp >/dev/null 2>&1 && fail "second instance: it scanned: $(cd "$docs" && ls Image*.bmp)"
  rm -f "$hold"
else
  fail "first instance: never reached its data source"
fi
status=0
wait "$first" || status=$?
[ "$status" -eq 0 ] || fail "first instance: ended with $status"
run "$checker" "$docs_windows" colour 2 || fail "first instance: the saved pictures differ from the source's pages"
[ ! -e "$docs/Image3.bmp" ] || fail "first instance: Image3.bmp was left behind"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "ZorvexMFP.exe under Wine: all cases passed"
