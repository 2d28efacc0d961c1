#!/usr/bin/env bash
# Printing of the Windows build under Wine, through Wine's spooler into a
# queue of the test run's private CUPS scheduler whose device is a file:
#
#   zorvex_printing_under_wine.sh WINE_RUN WORK CUPS_SCRIPT CUPS_DIR PPD CHECK_EXE PRESSER_EXE ZORVEX_EXE SETTINGS_REG
#
# CUPS_SERVER must name the scheduler in CUPS_DIR. WORK holds a Wine prefix
# of its own whose user's home is WORK/home. The queue (PPD: one that keeps
# the PostScript or PDF Wine sends) is made the default printer through
# LPDEST, which Wine's spooler takes from CUPS.
#
# 1. The printer adapter alone (CHECK_EXE): a page of three strips arrives
#    as one job, and is not empty.
# 2. ZorvexMFP.exe with the settings (destination "2") and the test source
#    with two pages, its print setup dialogs confirmed by PRESSER_EXE: two
#    more jobs arrive, not empty, the program ends with 0 and no message box
#    of the program's showed.
set -euo pipefail
[ $# -eq 9 ] || {
  echo "usage: $0 WINE_RUN WORK CUPS_SCRIPT CUPS_DIR PPD CHECK_EXE PRESSER_EXE ZORVEX_EXE SETTINGS_REG" >&2
  exit 2
}
wine_run=$1 work=$2 cups=$3 cups_dir=$4 ppd=$5 check=$6 presser=$7 zorvex=$8 settings=$9
[ -n "${CUPS_SERVER:-}" ] || { echo "CUPS_SERVER is not set" >&2; exit 2; }
case "$work" in
  /*) ;;
  *) echo "WORK must be an absolute path: $work" >&2; exit 2 ;;
esac
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

queue=zorvex-print
prefix=$work/wineprefix
export HOME=$work/home LPDEST=$queue
mkdir -p "$HOME"
export Q455_WINE_TIMEOUT=120
run() { "$wine_run" "$prefix" "$@"; }
run_shown() { Q455_WINE_DISPLAY=xvfb "$wine_run" "$prefix" "$@"; }
trap 'run --stop' EXIT

# The copying filter comes with the scheduler's raw queues.
"$cups" queue "$cups_dir" zorvex-print-raw >/dev/null
"$cups" driver-queue "$cups_dir" "$queue" "$ppd" "$cups_dir/ppd/copy-filter" >/dev/null
run --setup
run regedit /S "$(windows_path "$settings")"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
jobs_of() { timeout 30 lpstat -W all -o "$queue" 2>/dev/null | sed -n "s/^$queue-\([0-9]*\) .*/\1/p" | sort -n; }
device=$cups_dir/devices/$queue.prn

# Waits for each job after BEFORE (a list of ids) and checks its document
# arrived and is PostScript or PDF; COUNT jobs are expected.
check_jobs() {
  local what=$1 count=$2 before=$3 job new=()
  for job in $(jobs_of); do
    grep -qx "$job" <<<"$before" || new+=("$job")
  done
  [ "${#new[@]}" -eq "$count" ] || fail "$what: ${#new[@]} job(s) reached the queue, expected $count"
  for job in "${new[@]}"; do
    "$cups" wait "$cups_dir" "$queue" "$job" 60 || { fail "$what: job $job did not complete"; continue; }
  done
  # The device file holds the last job only.
  if [ ! -s "$device" ]; then
    fail "$what: the last job left nothing in $device"
  elif ! head -c 4 "$device" | grep -q -e '%!PS' -e '%PDF'; then
    fail "$what: the last job is neither PostScript nor PDF: $(head -c 16 "$device" | od -c | head -1)"
  fi
}

echo "--- the printer adapter"
before=$(jobs_of)
rm -f "$device"
run "$check" "$queue" || fail "the printer adapter check failed"
check_jobs "printer adapter" 1 "$before"

echo "--- ZorvexMFP.exe printing two pages"
before=$(jobs_of)
rm -f "$device"
log=$work/presser.log
status=0
SCANBRIDGE_TEST_PAGES=2 run_shown "$presser" "$(windows_path "$log")" "$zorvex" || status=$?
[ "$status" -eq 0 ] || fail "ZorvexMFP.exe ended with $status"
check_jobs "ZorvexMFP.exe" 2 "$before"
if grep -q '^ZorvexMFP.exe|' "$log"; then
  fail "ZorvexMFP.exe showed messages: $(grep '^ZorvexMFP.exe|' "$log" | tr '\n' ' ')"
fi
grep -q '^Print Setup|' "$log" || fail "no print setup dialog was confirmed (dialogs: $(tr '\n' ' ' <"$log"))"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "printing under Wine: all cases passed"
