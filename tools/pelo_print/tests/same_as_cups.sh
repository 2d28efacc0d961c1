#!/usr/bin/env bash
# pelo-print and the CUPS chain give the same spool bytes: a PDF run by hand
# through cups-filters' pdftopdf and pdftoraster and our rastertoq455 with
# our PPD, as the scheduler runs them, against pelo-print's job file for the
# same options.
#
#   same_as_cups.sh WORK PELO_PRINT RASTERTOQ455 PPD QUENPIX_LIB FILTER_DIR GS SAMPLE_PDF PELO_RENDER COMPARE
#
# The PDFs are made here with Ghostscript (text, thin lines, filled shapes,
# an image), their pages the paper's size: a page of another size is
# scaled or centred by pdftopdf, not drawn at its origin. The test
# documents (sample-2.pdf) go the same way; their pages carry no
# transparency group, which pdftopdf would move into a form that poppler
# then draws as a group, with the edges of fills a little different.
#
# Pages that CUPS turns (a landscape page on portrait paper, a portrait page
# printed landscape) go through the recorder turned in another way (a
# landscape job), so there the sheets as pelo-render draws them must look
# the same (COMPARE: q455-image-compare), and the page's bottom edge must
# lie where the printer's landscape turn puts it.
set -euo pipefail
[ $# -eq 10 ] || {
  echo "usage: same_as_cups.sh WORK PELO_PRINT RASTERTOQ455 PPD QUENPIX_LIB FILTER_DIR GS SAMPLE_PDF PELO_RENDER COMPARE" >&2
  exit 2
}
work=$1 peloPrint=$2 filter=$3 ppd=$4 quenpix=$5 filters=$6 gs=$7 sample=$8 peloRender=$9 compare=${10}

rm -rf "$work"
mkdir -p "$work/root/windows/system32" "$work/root/printers/Q455"
cp "$quenpix" "$work/root/windows/system32/"
export Q455_ROOT="$work/root" Q455_SPOOLER=folder PPD="$ppd"
# Ghostscript's PDFs name fonts they do not embed, which poppler finds through
# fontconfig, whose caches live to the end of the process.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lsan-outside-libraries.supp"

cat >"$work/drawing.ps" <<'EOF'
%!PS
<< /PageSize [595 842] >> setpagedevice
/Helvetica findfont 14 scalefont setfont
72 770 moveto (The same bytes through CUPS and pelo-print 0123456789) show
/Times-Roman findfont 9 scalefont setfont
72 750 moveto (Small text: iIlL1 mmm www) show
0.3 setlinewidth 72 700 moveto 500 640 lineto stroke
2 setlinewidth 1 0 0 setrgbcolor 100 500 moveto 300 550 lineto 250 400 lineto closepath stroke
0 0 1 setrgbcolor 320 420 150 60 rectfill
gsave 80 200 translate 200 150 scale
8 6 8 [8 0 0 -6 0 6] { <00204060a0c0e0ff10305070b0d0f0ef> } false 3 colorimage
grestore
showpage
0 setgray /Helvetica findfont 20 scalefont setfont 100 400 moveto (Second page) show
showpage
EOF
"$gs" -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/drawing.pdf" "$work/drawing.ps"
sed 's/\[595 842\]/[612 792]/' "$work/drawing.ps" >"$work/letter.ps"
"$gs" -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/letter.pdf" "$work/letter.ps"

# An arrow in the middle pointing to the page's top edge, and a line of text
# along its bottom edge (60 to 85 points above it): on a portrait page and
# on a landscape one.
arrow_page() {
  local name=$1 w=$2 h=$3
  cat >"$work/$name.ps" <<EOF
%!PS
<< /PageSize [$w $h] >> setpagedevice
$((w / 2)) $((h / 2 + 150)) moveto -50 -100 rlineto 35 0 rlineto 0 -200 rlineto 30 0 rlineto 0 200 rlineto 35 0 rlineto
closepath fill
/Helvetica findfont 30 scalefont setfont 60 60 moveto (bottom edge of the page) show
showpage
EOF
  "$gs" -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/$name.pdf" "$work/$name.ps"
}
arrow_page portrait-arrow 595 842
arrow_page landscape-arrow 842 595
arrow_page a3-arrow 842 1191

passed=0 failed=0
# same_sheets NAME PDF CUPS_OPTIONS TEXT_SIDE PELO_PRINT_FLAGS...: CUPS's first
# sheet and pelo-print's look the same (a mean difference of at most 0.5 of
# 255), and the page's bottom edge, where its text is, lies along the
# sheet's TEXT_SIDE (left, top or bottom) and nothing lies along the
# opposite one (TEXT_SIDE "-": not checked).
same_sheets() {
  local name=$1 pdf=$2 options=$3 side=$4
  shift 4
  local dir="$work/$name"
  mkdir -p "$dir"
  "$filters/pdftopdf" 1 user doc 1 "$options" "$pdf" >"$dir/pdftopdf.pdf" 2>"$dir/pdftopdf.log"
  "$filters/pdftoraster" 1 user doc 1 "$options" "$dir/pdftopdf.pdf" >"$dir/page.ras" 2>"$dir/pdftoraster.log"
  "$filter" 1 user "$(basename "$pdf")" 1 "$options" "$dir/page.ras" >"$dir/cups.prn" 2>"$dir/filter.log"
  rm -f "$Q455_ROOT/printers/Q455"/job-*
  "$peloPrint" "$@" "$pdf" >"$dir/pelo-print.log"
  "$peloRender" "$dir/cups.prn" -o "$dir/cups" >/dev/null
  "$peloRender" "$Q455_ROOT/printers/Q455/job-1.prn" -o "$dir/pelo" >/dev/null
  local a="$dir/cups/sheet-001.png" b="$dir/pelo/sheet-001.png" text other
  # A4 at 300 dpi (2480 x 3507): strips 450 dots deep along opposite edges.
  case "$side" in
    left) text=(0 0 450 3507) other=(2030 0 450 3507) ;;
    top) text=(0 0 2480 450) other=(0 3057 2480 450) ;;
    bottom) text=(0 3057 2480 450) other=(0 0 2480 450) ;;
    -) text=(0 0 1 1) other=(0 0 1 1) ;;
  esac
  local textInk otherInk
  textInk=$("$compare" ink "$b" "${text[@]}")
  otherInk=$("$compare" ink "$b" "${other[@]}")
  if ! "$compare" diff "$a" "$b" 0.5 >"$dir/diff.txt" 2>&1; then
    echo "DIFFERENT SHEETS: $name: $(cat "$dir/diff.txt")"
    failed=$((failed + 1))
  elif [ "$side" != - ] &&
       [ "$(awk -v t="$textInk" -v o="$otherInk" 'BEGIN { print (t > 0.002 && o == 0) ? "yes" : "no" }')" != yes ]; then
    echo "TURNED WRONG: $name: ink along the sheet's $side $textInk, along the opposite side $otherInk"
    failed=$((failed + 1))
  else
    echo "same sheets: $name (the page's bottom edge along the sheet's $side)"
    passed=$((passed + 1))
  fi
}

# compare NAME PDF CUPS_OPTIONS USE_PDFTOPDF PELO_PRINT_FLAGS...
compare() {
  local name=$1 pdf=$2 options=$3 usePdftopdf=$4
  shift 4
  local dir="$work/$name"
  mkdir -p "$dir"
  local input=$pdf
  if [ "$usePdftopdf" = yes ]; then
    "$filters/pdftopdf" 1 user doc 1 "$options" "$pdf" >"$dir/pdftopdf.pdf" 2>"$dir/pdftopdf.log"
    input="$dir/pdftopdf.pdf"
  fi
  "$filters/pdftoraster" 1 user doc 1 "$options" "$input" >"$dir/page.ras" 2>"$dir/pdftoraster.log"
  "$filter" 1 user "$(basename "$pdf")" 1 "$options" "$dir/page.ras" >"$dir/cups.prn" 2>"$dir/filter.log"

  rm -f "$Q455_ROOT/printers/Q455"/job-*
  "$peloPrint" "$@" "$pdf" >"$dir/pelo-print.log"
  if cmp -s "$dir/cups.prn" "$Q455_ROOT/printers/Q455/job-1.prn"; then
    echo "same bytes: $name ($(stat -c %s "$dir/cups.prn") bytes)"
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $name: $(cmp "$dir/cups.prn" "$Q455_ROOT/printers/Q455/job-1.prn" 2>&1 | head -n 1)"
    failed=$((failed + 1))
  fi
}

compare one-up "$work/drawing.pdf" "" yes
compare 600-dpi "$work/drawing.pdf" "Resolution=600dpi" yes --resolution 600
compare four-up "$work/drawing.pdf" "PagesPerSheet=4" yes --per-sheet 4
compare letter "$work/letter.pdf" "PageSize=Letter" yes --paper Letter
compare sample-2 "$sample" "" yes
compare sample-2-four-up "$sample" "PagesPerSheet=4" yes --per-sheet 4
# The printer turns landscape pages a quarter clockwise, and so does CUPS
# with the PPD's LandscapeOrientation: a landscape page's bottom edge lies
# along the sheet's left.
same_sheets landscape-page "$work/landscape-arrow.pdf" "" left
same_sheets landscape-page-landscape "$work/landscape-arrow.pdf" "landscape" left --landscape
# A portrait page printed landscape comes from CUPS upside down.
same_sheets portrait-page-landscape "$work/portrait-arrow.pdf" "landscape" top --landscape
same_sheets portrait-page "$work/portrait-arrow.pdf" "" bottom
# Pages larger than the paper are reduced to its printable area.
same_sheets a3-page "$work/a3-arrow.pdf" "" bottom
same_sheets letter-page-on-a4 "$work/letter.pdf" "" -

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
