#!/usr/bin/env bash
# Installs the driver into a staging folder and runs the installed filter
# as cupsd does: an empty environment, the raster on standard input.
#
#   install_test.sh SOURCE_DIR BUILD_DIR PDF DUMP WORK_DIR
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR PDF DUMP WORK_DIR" >&2; exit 2; }
src=$1 build=$2 pdf=$3 dump=$4 work=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
DESTDIR="$work/stage" "$src/scripts/install-cups-driver.sh" "$build" /usr >"$work/install.log" 2>&1 ||
  fail "install failed: $(tail -n 5 "$work/install.log")"
stage=$work/stage/usr
for f in lib/cups/filter/rastertoq455 lib/q455/root/windows/system32/libPelo32.so \
  lib/q455/root/windows/system32/libQuenpix.so share/ppd/q455/q455.ppd; do
  [ -f "$stage/$f" ] || fail "not installed: $f"
done
PPD="$stage/share/ppd/q455/q455.ppd" timeout 120 /usr/lib/cups/filter/pdftoraster 1 u t 1 "" "$pdf" \
  >"$work/job.ras" 2>"$work/pdftoraster.log" || fail "pdftoraster failed"
# No build folder in sight: an empty environment, and the build's root hidden
# by running from the stage (the filter's RPATH and root are relative).
env -i TMPDIR=/tmp "$stage/lib/cups/filter/rastertoq455" 1 lp title 1 "PagesPerSheet=2" \
  <"$work/job.ras" >"$work/job.prn" 2>"$work/filter.log" || fail "installed filter failed: $(cat "$work/filter.log")"
grep -q "^DEBUG: Q455_ROOT=$(cd "$stage/lib/q455/root" && pwd -P)\$" "$work/filter.log" ||
  fail "the filter did not choose its installed root: $(cat "$work/filter.log")"
# Read whole before matching: grep -q stops reading at its match, and with
# pipefail the writer's broken pipe would fail the check now and then.
libraries=$(ldd "$stage/lib/cups/filter/rastertoq455")
grep -q "libPelo32.so => $work/stage" <<<"$libraries" ||
  fail "the installed filter does not load the installed libPelo32.so: $(grep Pelo32 <<<"$libraries")"
"$dump" "$work/job.prn" >"$work/dump.txt" || fail "pelo-dump refused the installed filter's output"
grep -q "pagesPerSheet: 2" "$work/dump.txt" || fail "PagesPerSheet=2 did not reach the stream"
echo "PASS: installed and printed"
