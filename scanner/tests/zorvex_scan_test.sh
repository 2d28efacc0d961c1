#!/usr/bin/env bash
# zorvex-scan as a person runs it: a feeder batch saved as files in the
# root's documents folder, refusals of bad arguments, an unknown device, the
# printer destination of this build, and a second start while the mutex is
# held.
#
#   zorvex_scan_test.sh ZORVEX_SCAN ROOT_TEMPLATE_DIR
set -euo pipefail
program=$1
template=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export Q455_ROOT=$work/root TMPDIR=$work/tmp SANE_CONFIG_DIR=$work/sane
mkdir -p "$Q455_ROOT/windows/TWain_32" "$TMPDIR" "$SANE_CONFIG_DIR"
cp "$template/registry.reg" "$Q455_ROOT/registry.reg"
cp "$template/sane/dll.conf" "$SANE_CONFIG_DIR/"
# Small pages, so the test is quick: 40 x 30 mm at 50 dpi.
printf 'number_of_devices 2\nbr_x 40.0\nbr_y 30.0\n' > "$SANE_CONFIG_DIR/test.conf"
sed 's/resolution=150/resolution=50/' "$template/scanbridge.conf" > "$Q455_ROOT/windows/TWain_32/scanbridge.conf"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A feeder batch of two pages, to files.
"$program" --pages 2 > "$work/out" 2> "$work/err" || fail "batch exited $? ($(cat "$work/err"))"
out=$(cat "$work/out")
[[ "$out" == *"page 1: 78 x 59, 24 bits per pixel, 50 dpi -> file $Q455_ROOT/documents\\Image1.bmp"* ]] || fail "page 1 line: $out"
[[ "$out" == *"page 2: 78 x 59, 24 bits per pixel"* ]] || fail "page 2 line: $out"
[[ "$out" == *'2 pages from "ZorvexScan-Q455MF V1.03"'* ]] || fail "summary: $out"
[ ! -s "$work/err" ] || fail "unexpected error output: $(cat "$work/err")"
for n in 1 2; do
  f=$Q455_ROOT/documents/Image$n.bmp
  [ -f "$f" ] || fail "Image$n.bmp missing"
  # "BM", then the file size: 54 header bytes and 59 rows of 78 x 3 bytes padded to 236.
  [ "$(head -c 2 "$f")" = BM ] || fail "Image$n.bmp is not a BMP"
  [ "$(stat -c %s "$f")" -eq $((54 + 59 * 236)) ] || fail "Image$n.bmp has $(stat -c %s "$f") bytes"
done
[ ! -e "$Q455_ROOT/documents/Image3.bmp" ] || fail "the file of the dialog after the last page remains"

# Bad arguments are refused with a line naming them, before anything runs.
for args in "--pages 0" "--pages x" "--pages" "--bogus" "--script $work/none.script"; do
  set +e
  # shellcheck disable=SC2086
  "$program" $args > /dev/null 2> "$work/err"
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "'$args' exited $code"
  grep -q "zorvex-scan: " "$work/err" || fail "'$args' gave no message"
done

# A device SANE does not know: the source does not open, and the tool says so.
set +e
"$program" --device nosuch:0 > /dev/null 2> "$work/err"
code=$?
set -e
[ "$code" -eq 1 ] || fail "unknown device exited $code"
grep -q "no data source opened" "$work/err" || fail "unknown device: $(cat "$work/err")"

# The printer destination is not in this build: its message, no page taken.
sed 's/"DstID"="1"/"DstID"="2"/' "$template/registry.reg" > "$Q455_ROOT/registry.reg"
"$program" --pages 1 > "$work/out" 2> "$work/err" || fail "printer run exited $?"
grep -q "Printer Error" "$work/err" || fail "no printer message: $(cat "$work/err")"
grep -q "^0 pages" "$work/out" || fail "printer run: $(cat "$work/out")"
cp "$template/registry.reg" "$Q455_ROOT/registry.reg"

# A second start while another instance holds the program's mutex.
exec 9> "$Q455_ROOT/windows/temp/ZorvexMFP.mutex"
flock 9
set +e
"$program" --pages 1 > /dev/null 2> "$work/err"
code=$?
set -e
exec 9>&-
[ "$code" -eq 1 ] || fail "second instance exited $code"
grep -q "another instance" "$work/err" || fail "second instance: $(cat "$work/err")"
[ ! -e "$Q455_ROOT/documents/Image3.bmp" ] || fail "the second instance scanned"
echo "zorvex-scan: all checks passed"
