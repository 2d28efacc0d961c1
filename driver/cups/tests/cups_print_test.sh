#!/usr/bin/env bash
# Prints a PDF through the private CUPS scheduler into a queue with the Q455
# PPD and filter, and checks the device file: a valid spool stream whose
# sheets look like the PDF's pages.
#
#   cups_print_test.sh CASE SCHEDULER_SCRIPT PPD FILTER PDF TOOLS_DIR COMPARE WORK_DIR PELO_PRINT QUENPIX_LIB
#
# pelo-print, given the same document and options, must print the device
# file's bytes exactly.
#
# The scheduler is the one CUPS_SERVER names (DIR/cups.sock, see
# scripts/cups-scheduler.sh).
# CASE: plain (1 page per sheet), 4up (-o PagesPerSheet=4), poster (-o Poster=2x2).
# The queue's name is the case's, so cases may run at the same time.
set -euo pipefail
[ $# -eq 10 ] || {
  echo "usage: $0 CASE SCHEDULER_SCRIPT PPD FILTER PDF TOOLS_DIR COMPARE WORK_DIR PELO_PRINT QUENPIX_LIB" >&2
  exit 2
}
case_name=$1 scheduler=$2 ppd=$3 filter=$4 pdf=$5 tools=$6 compare=$7 work=$8 peloPrint=$9 quenpix=${10}
case "${CUPS_SERVER:-}" in
  /*/cups.sock) dir=${CUPS_SERVER%/cups.sock} ;;
  *) echo "CUPS_SERVER must name a private scheduler's DIR/cups.sock, not '${CUPS_SERVER:-}'" >&2; exit 2 ;;
esac

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

queue="q455-e2e-$case_name"
device="$dir/devices/$queue.prn"
options=() flags=()
case "$case_name" in
  plain) ;;
  4up) options=(-o PagesPerSheet=4) flags=(--per-sheet 4) ;;
  poster) options=(-o Poster=2x2) flags=(--poster 2x2) ;;
  *) fail "unknown case" ;;
esac

rm -rf "$work" && mkdir -p "$work"
"$scheduler" driver-queue "$dir" "$queue" "$ppd" "$filter"
rm -f "$device"
out=$(timeout 30 lp -d "$queue" "${options[@]}" "$pdf") || fail "lp failed: $out"
job=$(sed -n "s/.*$queue-\([0-9]*\).*/\1/p" <<<"$out")
[ -n "$job" ] || fail "no job id in: $out"
"$scheduler" wait "$dir" "$queue" "$job" 120 || {
  grep -E "\[Job $job\].*(ERROR|rastertoq455|stopped)" "$dir/log/error_log" | tail -n 20 >&2 || true
  fail "job $job did not print"
}
[ -s "$device" ] || fail "the device file $device is empty"

"$tools/pelo-dump" "$device" >"$work/dump.txt" || fail "pelo-dump refused the device file (see $work/dump.txt)"

# The same document and options through pelo-print, into a folder spooler.
mkdir -p "$work/root/windows/system32" "$work/root/printers/Q455"
cp "$quenpix" "$work/root/windows/system32/"
Q455_ROOT="$work/root" Q455_SPOOLER=folder "$peloPrint" "${flags[@]}" "$pdf" >"$work/pelo-print.txt" ||
  fail "pelo-print failed (see $work/pelo-print.txt)"
cmp "$device" "$work/root/printers/Q455/job-1.prn" ||
  fail "pelo-print's spool file differs from the one printed through CUPS"
"$tools/pelo-render" "$device" -o "$work/sheets" >"$work/render.txt" || fail "pelo-render failed"
timeout 120 pdftoppm -r 300 -png "$pdf" "$work/page" || fail "pdftoppm failed"
sheets=$(find "$work/sheets" -name 'sheet-*.png' | wc -l)

# The printable area (A4 at 300 dpi less the margins 5, 5, 5, 10 mm) lies at
# the same place in the sheet's picture and the page's.
area=(59 59 2362 3330)
case "$case_name" in
  plain)
    [ "$sheets" -eq 2 ] || fail "$sheets sheets, expected 2"
    for i in 1 2; do
      # Both sides are drawn by poppler (the scheduler rasterises with
      # pdftoraster): only rounding may differ.
      "$compare" diff "$work/sheets/sheet-00$i.png" "$work/page-$i.png" 1 "${area[@]}" "${area[@]}" ||
        fail "sheet $i differs from page $i"
      # The check sees a shift: three dots off must not pass.
      if "$compare" diff "$work/sheets/sheet-00$i.png" "$work/page-$i.png" 6 62 62 2356 3324 59 59 2356 3324 >/dev/null; then
        fail "the comparison does not see a 3-dot shift"
      fi
    done
    ;;
  4up)
    [ "$sheets" -eq 1 ] || fail "$sheets sheets, expected 1"
    # Two pages fill the top row of the 2 x 2 grid; the bottom row is blank.
    half_w=$((2480 / 2)) half_h=$((3507 / 2))
    left=$("$compare" ink "$work/sheets/sheet-001.png" 0 0 $half_w $half_h)
    right=$("$compare" ink "$work/sheets/sheet-001.png" $half_w 0 $half_w $half_h)
    bottom=$("$compare" ink "$work/sheets/sheet-001.png" 0 $half_h 2480 $half_h)
    awk -v l="$left" -v r="$right" -v b="$bottom" 'BEGIN { exit !(l > 0.01 && r > 0.01 && b < 0.0001) }' ||
      fail "4-up ink top-left $left, top-right $right, bottom $bottom"
    # Each cell holds its page, the whole paper, scaled into the cell: A4
    # 4-up cells are 1198 x 1687 dots at (21, 13) and (1261, 13) of the
    # sheet, which carries no margins and starts at the paper's corner. The
    # page's printable area (2362 x 3330 at paper 59, 59) shrinks to 1141 x
    # 1601 dots at its place in the cell, 29 and 28 dots in. Scaling differs
    # from pdftoppm's area sampling, so the limit is wider than for whole
    # pages; 3 dots off must still fail.
    cell_w=$((1198 * 2362 / 2480)) cell_h=$((1687 * 3330 / 3507))
    for c in "1 50 41" "2 1290 41"; do
      read -r page x y <<<"$c"
      "$compare" diff "$work/sheets/sheet-001.png" "$work/page-$page.png" 7 $x $y $cell_w $cell_h "${area[@]}" ||
        fail "cell $page does not look like page $page"
      if "$compare" diff "$work/sheets/sheet-001.png" "$work/page-$page.png" 7 $((x + 3)) $y $cell_w $cell_h \
        "${area[@]}" >/dev/null; then
        fail "the cell comparison does not see a 3-dot shift"
      fi
    done
    ;;
  poster)
    [ "$sheets" -eq 8 ] || fail "$sheets sheets, expected 8 (2 pages x 4 tiles)"
    "$tools/pelo-render" --poster "$device" -o "$work/poster" >/dev/null || fail "pelo-render --poster failed"
    pages=$(find "$work/poster" -name 'page-*.png' | wc -l)
    [ "$pages" -eq 2 ] || fail "$pages poster pages, expected 2"
    # Each page put together from its tiles' printable areas is the page's
    # printable area (2362 x 3330) at twice its size, and every tile
    # carries ink.
    for i in 1 2; do
      size=$(file -b "$work/poster/page-00$i.png" | sed -n 's/.* \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
      [ "$size" = "4724x6660" ] || fail "poster page $i is $size, expected 4724x6660"
    done
    for f in "$work"/sheets/sheet-*.png; do
      ink=$("$compare" ink "$f" 59 59 2362 3330)
      awk -v i="$ink" 'BEGIN { exit !(i > 0.001) }' || fail "$(basename "$f") is blank (ink $ink)"
    done
    ;;
esac
echo "PASS ($case_name): $sheets sheets"
