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
# CASE: plain (1 page per sheet), 4up (-o PagesPerSheet=4), poster (-o Poster=2x2),
# landscape (-o landscape: the sheets look as pelo-print --landscape's, whose
# job is a landscape one, so its bytes differ), forbidden (a PDF whose owner
# does not allow printing, made here with Ghostscript: CUPS stops the job,
# nothing reaches the device, and pelo-print refuses it too), picture (a PNG
# made here: CUPS's image filters of cups-filters 1.28 fill the printable
# area with it by default, which is pelo-print --fit-to-page).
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
  landscape) options=(-o landscape) flags=(--landscape) ;;
  forbidden | picture) ;;
  *) fail "unknown case" ;;
esac

rm -rf "$work" && mkdir -p "$work"
"$scheduler" driver-queue "$dir" "$queue" "$ppd" "$filter"
rm -f "$device"

if [ "$case_name" = picture ]; then
  # 300 x 600 pixels of ramps and bands, without a density.
  png="$dir/picture.png"
  python3 "$(dirname "$0")/../../../bench/make_ramp_png.py" 300 600 "$png" || fail "could not make the PNG"
  chmod 644 "$png"
  out=$(timeout 30 lp -d "$queue" "$png") || fail "lp failed: $out"
  job=$(sed -n "s/.*$queue-\([0-9]*\).*/\1/p" <<<"$out")
  "$scheduler" wait "$dir" "$queue" "$job" 120 || fail "job $job did not print"
  "$tools/pelo-dump" "$device" >"$work/dump.txt" || fail "pelo-dump refused the device file (see $work/dump.txt)"
  mkdir -p "$work/root/windows/system32" "$work/root/printers/Q455"
  cp "$quenpix" "$work/root/windows/system32/"
  Q455_ROOT="$work/root" Q455_SPOOLER=folder "$peloPrint" --fit-to-page "$png" >"$work/pelo-print.txt" ||
    fail "pelo-print failed (see $work/pelo-print.txt)"
  "$tools/pelo-render" "$device" -o "$work/sheets" >/dev/null || fail "pelo-render failed"
  "$tools/pelo-render" "$work/root/printers/Q455/job-1.prn" -o "$work/pelo-sheets" >/dev/null ||
    fail "pelo-render failed on pelo-print's file"
  "$compare" diff "$work/sheets/sheet-001.png" "$work/pelo-sheets/sheet-001.png" 0.5 ||
    fail "the picture through CUPS differs from pelo-print --fit-to-page's"
  # The picture fills the printable area's height (3330 dots) and is
  # centred across it: 1665 dots wide from 59 + 348 = 407.
  inside=$("$compare" ink "$work/pelo-sheets/sheet-001.png" 409 61 1661 3326)
  left=$("$compare" ink "$work/pelo-sheets/sheet-001.png" 59 59 346 3330)
  awk -v i="$inside" -v l="$left" 'BEGIN { exit !(i > 0.5 && l == 0) }' ||
    fail "the picture is not where it fills the page (ink inside $inside, left of it $left)"
  echo "PASS ($case_name): the same sheet as pelo-print --fit-to-page"
  exit 0
fi

if [ "$case_name" = forbidden ]; then
  # The scheduler reads the file as the user lp: it lives in its folder.
  pdf="$dir/forbidden.pdf"
  gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOwnerPassword=owner -dPermissions=-3904 -dEncryptionR=3 \
    -dKeyLength=128 -sOutputFile="$pdf" -c "0 0 1 setrgbcolor 72 600 200 100 rectfill showpage" ||
    fail "Ghostscript could not make the PDF"
  chmod 644 "$pdf"
  out=$(timeout 30 lp -d "$queue" "$pdf") || fail "lp failed: $out"
  job=$(sed -n "s/.*$queue-\([0-9]*\).*/\1/p" <<<"$out")
  state=
  for _ in $(seq 600); do
    state=$("$scheduler" state "$dir" "$job")
    case "$state" in stopped | aborted | canceled | completed) break ;; esac
    sleep 0.1
  done
  [ "$state" != completed ] || fail "the job completed"
  case "$state" in stopped | aborted | canceled) ;; *) fail "the job did not end (state: $state)" ;; esac
  grep -q "\[Job $job\] Not allowed to print" "$dir/log/error_log" || fail "CUPS did not say \"Not allowed to print\""
  [ ! -s "$device" ] || fail "the device file holds $(stat -c %s "$device") bytes"
  # Stopped jobs stay queued: this one goes.
  cancel "$queue-$job" 2>/dev/null || true
  mkdir -p "$work/root/windows/system32" "$work/root/printers/Q455"
  status=0
  Q455_ROOT="$work/root" Q455_SPOOLER=folder "$peloPrint" "$pdf" >"$work/pelo-print.txt" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "pelo-print ended with $status"
  grep -q "the PDF's owner does not allow printing it; nothing was printed" "$work/pelo-print.txt" ||
    fail "pelo-print said: $(cat "$work/pelo-print.txt")"
  [ -z "$(ls -A "$work/root/printers/Q455")" ] || fail "pelo-print left a spool file"
  echo "PASS ($case_name): CUPS stopped the job ($state), pelo-print refused the file"
  exit 0
fi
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
if [ "$case_name" = landscape ]; then
  # CUPS turns the pages onto portrait paper; pelo-print prints a landscape
  # job that the printer turns: the same sheets, other bytes.
  "$tools/pelo-render" "$work/root/printers/Q455/job-1.prn" -o "$work/pelo-sheets" >/dev/null ||
    fail "pelo-render failed on pelo-print's file"
else
  cmp "$device" "$work/root/printers/Q455/job-1.prn" ||
    fail "pelo-print's spool file differs from the one printed through CUPS"
fi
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
  landscape)
    [ "$sheets" -eq 2 ] || fail "$sheets sheets, expected 2"
    for i in 1 2; do
      # CUPS turns the page half a turn on portrait paper, pelo-print a
      # quarter turn on landscape paper that the printer turns again; the
      # rasters are 2479 dots across where the paper is 2480, and the two
      # ways round the page's fractions of a dot apart: the sheets agree
      # once laid up to 2 dots apart across (here: 2).
      best=
      for dx in -2 -1 0 1 2; do
        d=$("$compare" diff "$work/sheets/sheet-00$i.png" "$work/pelo-sheets/sheet-00$i.png" 255 \
          2 0 2470 3507 $((2 + dx)) 0 2470 3507 | sed -n 's/^mean difference \([0-9.]*\).*/\1/p')
        best=$(awk -v a="$d" -v b="${best:-999}" 'BEGIN { print (a < b) ? a : b }')
      done
      awk -v b="$best" 'BEGIN { exit !(b <= 1.0) }' ||
        fail "sheet $i differs from pelo-print --landscape's (mean difference $best at best)"
      # Upside down (as CUPS turns a portrait page printed landscape), the
      # page's printable area is the picture's turned half a turn: its
      # upright drawing must not pass.
      if "$compare" diff "$work/sheets/sheet-00$i.png" "$work/page-$i.png" 1 "${area[@]}" "${area[@]}" >/dev/null; then
        fail "sheet $i is the page upright"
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
