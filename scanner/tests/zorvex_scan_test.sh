#!/usr/bin/env bash
# zorvex-scan as a person runs it: a feeder batch saved as files in the
# root's documents folder, refusals of bad arguments, an unknown device, a
# page printed (and rendered, and measured), a page recognised by the OCR
# program, a page handed to a browser, and a second start while the mutex
# is held.
#
#   zorvex_scan_test.sh ZORVEX_SCAN ROOT_TEMPLATE_DIR BUILD_ROOT PELO_DUMP PELO_RENDER
set -euo pipefail
program=$1
template=$2
build_root=$3
pelo_dump=$4
pelo_render=$5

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

# Files from an earlier run are never replaced without a yes. Without a
# script, the batch takes the next free names.
docs=$Q455_ROOT/documents
printf 'old1' > "$docs/Image1.bmp"
printf 'old2' > "$docs/Image2.bmp"
"$program" --pages 2 > "$work/out" 2> "$work/err" || fail "second batch exited $? ($(cat "$work/err"))"
grep -q 'page 1: .* -> file .*\\Image3\.bmp' "$work/out" || fail "second batch, page 1: $(cat "$work/out")"
grep -q 'page 2: .* -> file .*\\Image4\.bmp' "$work/out" || fail "second batch, page 2: $(cat "$work/out")"
[ "$(cat "$docs/Image1.bmp")$(cat "$docs/Image2.bmp")" = old1old2 ] || fail "an earlier file was replaced without a yes"
[ ! -e "$docs/Image5.bmp" ] || fail "the file of the dialog after the last page remains"
# A script that says yes replaces them. The dialog after the last page
# chooses an earlier file too; no image reaches it, so it stays as it was.
printf 'old3' > "$docs/Image3.bmp"
printf '%s\n' 'type 1152 "Image1"' enter 'answer yes' 'type 1152 "Image2"' enter 'answer yes' \
  'type 1152 "Image3"' enter 'answer yes' > "$work/replace.script"
"$program" --pages 2 --script "$work/replace.script" > "$work/out" 2> "$work/err" ||
  fail "replacing batch exited $? ($(cat "$work/err"))"
grep -q 'page 2: .* -> file .*\\Image2\.bmp' "$work/out" || fail "replacing batch, page 2: $(cat "$work/out")"
[ "$(grep -c 'Image.\.bmp already exists' "$work/err")" -eq 3 ] || fail "three questions expected: $(cat "$work/err")"
for n in 1 2; do
  [ "$(head -c 2 "$docs/Image$n.bmp")" = BM ] || fail "Image$n.bmp was not replaced after the yes"
done
[ "$(cat "$docs/Image3.bmp")" = old3 ] || fail "the file no image reached was emptied or removed"
rm -f "$docs"/Image*.bmp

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

# Pages from a known file: SANE's pnm backend scans it exactly.
set_source() {  # FILE RESOLUTION
  printf '"ZorvexScan-Q455MF V1.03" = pnm:0 filename="%s" resolution=%s\n' "$1" "$2" \
    > "$Q455_ROOT/windows/TWain_32/scanbridge.conf"
}
set_settings() {  # DSTID [SUBKEY-LINES]
  { sed "s/\"DstID\"=\"1\"/\"DstID\"=\"$1\"/" "$template/registry.reg"; printf '%b' "${2:-}"; } > "$Q455_ROOT/registry.reg"
}

# A page to the printer: 300 x 200 black pixels at 100 dpi print as 900 x
# 600 dots on the 300 dpi printer, at the printable area's corner (5 mm
# margins: 59 dots).
mkdir -p "$Q455_ROOT/printers/Q455" "$Q455_ROOT/windows/system32"
cp "$build_root/windows/system32/libQuenpix.so" "$Q455_ROOT/windows/system32/"
{ printf 'P6\n300 200\n255\n'; head -c $((300 * 200 * 3)) /dev/zero; } > "$work/black.ppm"
set_source "$work/black.ppm" 100
set_settings 2
"$program" > "$work/out" 2> "$work/err" || fail "printer run exited $? ($(cat "$work/err"))"
grep -q "page 1: 300 x 200, 24 bits per pixel, 100 dpi -> printer Q455" "$work/out" || fail "printer run: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "printer run: $(cat "$work/err")"
job=$Q455_ROOT/printers/Q455/job-1.prn
[ -f "$job" ] || fail "no spool document: $(ls "$Q455_ROOT/printers/Q455")"
grep -q '^document=ZorvexScan-Q455MF picture$' "${job%.prn}.info" || fail "document name: $(cat "${job%.prn}.info")"
"$pelo_dump" "$job" > /dev/null || fail "pelo-dump refuses the spool document"
"$pelo_render" "$job" -o "$work/render" > /dev/null || fail "pelo-render failed"
pngtopnm "$work/render/sheet-001.png" > "$work/sheet.pnm"
box=$(python3 - "$work/sheet.pnm" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
m = re.match(rb'(P[56])\s+(\d+)\s+(\d+)\s+(\d+)\s', data)
kind, w, h = m.group(1), int(m.group(2)), int(m.group(3))
bpp, pixels = (3 if kind == b'P6' else 1), data[m.end():]
ink = re.compile(rb'[\x00-\x7f]')
xs, ys = [], []
for y in range(h):
    row = pixels[y * w * bpp:(y + 1) * w * bpp][::bpp]
    first = ink.search(row)
    if first:
        ys.append(y); xs.append(first.start()); xs.append(w - 1 - ink.search(row[::-1]).start())
print(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
PY
)
[ "$box" = "59 59 900 600" ] || fail "printed page: ink at $box, expected 59 59 900 600"

# A page of printed words to the OCR program, with the text file chosen in
# its dialog: the words come back.
cp -r "$build_root/Program Files" "$Q455_ROOT/"
cat > "$work/words.ps" <<'PS'
%!PS
/Helvetica findfont 40 scalefont setfont
40 150 moveto (Scanned words come back) show
40 90 moveto (as plain text) show
showpage
PS
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r300 -g2400x900 -o "$work/words.ppm" "$work/words.ps"
set_source "$work/words.ppm" 300
set_settings 40 '\n[HKEY_CURRENT_USER\\Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03\\Dest40]\n"NeedOCR"="TRUE"\n"Path"="C:\\\\Program Files\\\\Sprint\\\\SPRINT.EXE"\n'
# The text file's folder must exist: a missing one is refused and the
# dialog stays open for another name.
printf 'type 1152 "nosuch\\\\words"\nenter\ntype 1152 "words"\nenter\n' > "$work/ocr.script"
"$program" --script "$work/ocr.script" > "$work/out" 2> "$work/err" || fail "OCR run exited $? ($(cat "$work/err"))"
grep -q 'Path does not exist' "$work/err" || fail "no refusal of the missing folder: $(cat "$work/err")"
[ ! -e "$Q455_ROOT/documents/nosuch" ] || fail "the missing folder was made"
text=$(tr '\n' ' ' < "$Q455_ROOT/documents/words.txt" | tr -s ' ')
[[ "$text" == *"Scanned words come back"*"as plain text"* ]] || fail "OCR text: '$text' ($(cat "$work/err"))"

# A page to a browser: it is given a JPEG in the temporary folder.
mkdir -p "$Q455_ROOT/Program Files/Web"
printf '#!/bin/sh\ncp "$1" "%s/browser-got"\n' "$work" > "$Q455_ROOT/Program Files/Web/IEXPLORE.EXE"
chmod +x "$Q455_ROOT/Program Files/Web/IEXPLORE.EXE"
set_source "$work/black.ppm" 100
set_settings 41 '\n[HKEY_CURRENT_USER\\Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03\\Dest41]\n"NeedOCR"="FALSE"\n"Path"="C:\\\\Program Files\\\\Web\\\\IEXPLORE.EXE"\n'
"$program" > "$work/out" 2> "$work/err" || fail "browser run exited $?"
for _ in $(seq 50); do [ -s "$work/browser-got" ] && break; sleep 0.1; done
[ "$(head -c 2 "$work/browser-got" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "the browser got no JPEG"
[ -f "$TMPDIR/scanimage1.jpg" ] || fail "no scanimage1.jpg in the temporary folder"
cp "$template/registry.reg" "$Q455_ROOT/registry.reg"
sed 's/resolution=150/resolution=50/' "$template/scanbridge.conf" > "$Q455_ROOT/windows/TWain_32/scanbridge.conf"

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
