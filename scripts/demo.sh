#!/usr/bin/env bash
# The main job: builds the host software, prints sample documents through
# Pelo32 into the host spooler (and a PDF with pelo-print), lists the spool
# files with pelo-dump and renders small pictures of every sheet with
# pelo-render; then runs the maintenance library against the simulated
# printer: an alignment, a cartridge change, and the colour dialog's preview
# at a few settings; and scans two pages with the scan program from SANE's
# test scanner into files.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/progress.sh

stage "Debian packages the build needs"
scripts/install-deps.sh
stage_done

stage "host build (build/host)"
build_preset host
stage_done

# The build prepared build/host/root: printers/Q455 and the scaling library
# in windows/system32. Each run starts with an empty printer folder.
export Q455_ROOT="$PWD/build/host/root"
printer="$Q455_ROOT/printers/Q455"
rm -f "$printer"/job-*
bin=build/host/tools

stage "Pelo32: sample documents printed into $printer"
sample="$bin/print_sample/pelo-print-sample"
# Every page holds a photograph placed 1:1 and stretched upside down; the
# documents give it each of the four depths a driver passes.
"$sample" --pages 2 --document "Two portrait pages, 24-bit photograph"
"$sample" --pages 1 --landscape --letter --dib-depth 1 --document "One landscape page, 1-bit photograph"
"$sample" --pages 3 --per-sheet 2 --dib-depth 4 --document "Three pages, two per sheet, 4-bit photograph"
"$sample" --pages 4 --per-sheet 4 --dib-depth 8 --document "Four pages on one sheet, 8-bit photograph"
"$sample" --pages 5 --per-sheet 4 --landscape --document "Five landscape pages, four per sheet"
"$sample" --pages 6 --per-sheet 6 --resolution 600 --document "Six pages on one sheet at 600 dpi"
"$sample" --pages 1 --tiles 4 --dib-depth 8 --document "One poster page on four sheets, 8-bit photograph"

# A real PDF printed with pelo-print as CUPS would rasterise it: four pages
# of the 20-page test document, one per sheet and four per sheet.
pdf=build/host/documents/sample-20.pdf
"$bin/pelo-print" --pages 1-4 --document "PDF, four pages, one per sheet" "$pdf"
"$bin/pelo-print" --pages 1-4 --per-sheet 4 --document "PDF, four pages on one sheet" "$pdf"

stage_done "$(ls "$printer"/job-*.prn | wc -l) spool files"

stage "pelo-dump: the spool files listed"
# The first document in full, every document in summary.
echo
echo "=== $printer/job-1.prn"
cat "$printer/job-1.info"
"$bin/pelo-dump" "$printer/job-1.prn"
for job in "$printer"/job-*.prn; do
  echo
  echo "=== $job: $(head -n 1 "${job%.prn}.info")"
  "$bin/pelo-dump" --summary "$job" | sed -n '/^sheet\|^end of stream/p'
done

stage_done

# Pictures of what the printer prints, small: every sheet of every document
# at 50 dpi, and the poster put together into its whole page.
pictures="$PWD/build/host/pictures"
rm -rf "$pictures"
stage "pelo-render: pictures of every sheet in $pictures"
for job in "$printer"/job-*.prn; do
  name=$(basename "${job%.prn}")
  echo "--- $name: $(sed -n 's/^document=//p' "${job%.prn}.info")"
  "$bin/pelo-render" "$job" -o "$pictures/$name" --dpi 50
  if grep -q '^document=.*poster' "${job%.prn}.info"; then
    "$bin/pelo-render" "$job" -o "$pictures/$name-poster" --dpi 50 --poster
  fi
done

# The PDF's sheets larger, named after their layout: pdf-1up-sheet1.png ...
echo "--- the PDF printed with pelo-print, at 100 dpi:"
for kind in 1up 4up; do
  case $kind in
    1up) title="PDF, four pages, one per sheet" ;;
    4up) title="PDF, four pages on one sheet" ;;
  esac
  info=$(grep -lx "document=$title" "$printer"/job-*.info)
  out="$pictures/.pdf-$kind"
  "$bin/pelo-render" "${info%.info}.prn" -o "$out" --dpi 100 >/dev/null
  for sheet in "$out"/sheet-*.png; do
    n=$(basename "$sheet" .png)
    n=$((10#${n#sheet-}))
    mv "$sheet" "$pictures/pdf-$kind-sheet$n.png"
    echo "    -> $pictures/pdf-$kind-sheet$n.png"
  done
  rmdir "$out"
done

stage_done "$(find "$pictures" -name '*.png' | wc -l) pictures"

# The maintenance library against the simulated printer: the alignment
# dialog played by a script (Enter limits a value typed out of range), the
# values written back to the printer, and the connection query.
stage "ZebAdv32: alignment against the simulated printer ($Q455_ROOT/pelomon)"
mkdir -p "$Q455_ROOT/pelomon"
rm -f "$Q455_ROOT/pelomon/pelomon.log"
printf 'alignment_a = 12\nalignment_b = 20\nalignment_c = 7\nalignment_d = 3\nalignment_h = 14\n' \
  >"$Q455_ROOT/pelomon/state.txt"
echo "--- the dialog's user (scripts/alignment-demo.script):"
grep -v '^#' scripts/alignment-demo.script
echo "--- zebadv align:"
"$bin/zebadv" --script scripts/alignment-demo.script align
echo "--- the printer's alignment values now:"
grep '^alignment_[a-h] ' "$Q455_ROOT/pelomon/state.txt"
echo "--- what the monitor library was asked:"
cat "$Q455_ROOT/pelomon/pelomon.log"
echo "--- zebadv connect:"
"$bin/zebadv" connect

stage_done

stage "ZebAdv32: a cartridge change on the simulated printer"
# The user has put a high-capacity colour cartridge into the left holder.
printf 'left_kind = 5\nleft_changed = 1\nleft_ink_count = 1200\nright_ink_count = 800\n' >"$Q455_ROOT/pelomon/state.txt"
rm -f "$Q455_ROOT/pelomon/pelomon.log"
echo "--- the dialog's user (scripts/cartridge-demo.script):"
grep -v '^#' scripts/cartridge-demo.script
echo "--- zebadv cartridge:"
"$bin/zebadv" --script scripts/cartridge-demo.script cartridge
echo "--- what the monitor library was asked:"
cat "$Q455_ROOT/pelomon/pelomon.log"
echo "--- the printer's ink counters now:"
grep '_ink_count ' "$Q455_ROOT/pelomon/state.txt"

stage_done

stage "ZebAdv32: the colour dialog's preview ($pictures/colour-*.png)"
# Each: the caller's six settings (red, green, blue, brightness, contrast,
# saturation; -50..50), confirmed as they are.
while read -r name settings; do
  # shellcheck disable=SC2086
  "$bin/zebadv" --pictures "$pictures/colour-$name" color $settings | sed -n 2p
  echo "    -> $pictures/colour-$name-251-1075.png"
done <<'EOF'
unchanged 0 0 0 0 0 0
grey 0 0 0 0 0 -50
vivid 0 0 0 0 0 50
contrast 0 0 0 0 25 0
warm 20 0 -15 5 0 10
EOF

stage_done

stage "ZorvexMFP: two pages from SANE's test scanner, saved as files in $Q455_ROOT/documents"
# The build's sane/ folder offers SANE's test scanner (and the pnm backend,
# which scans a given file); the root's registry file sends pages to files
# (DstID 1) and its source table names the scanner.
export SANE_CONFIG_DIR="$PWD/build/host/sane"
scan="$bin/zorvex_scan/zorvex-scan"
settings="$Q455_ROOT/registry.reg"
sources="$Q455_ROOT/windows/TWain_32/scanbridge.conf"
cp scanner/root/registry.reg "$settings"
cp scanner/root/scanbridge.conf "$sources"
rm -f "$Q455_ROOT/documents"/Image*.bmp "$Q455_ROOT/documents/words.txt"
"$scan" --pages 2
ls -l "$Q455_ROOT/documents"

stage_done

stage "ZorvexMFP as a copier: a page of words scanned and printed on the Q455 ($pictures/scan-printed-*.png)"
work=$(mktemp -d)
trap 'rm -rf "$work"; cp scanner/root/registry.reg "$settings"; cp scanner/root/scanbridge.conf "$sources"' EXIT
cat > "$work/words.ps" <<'PS'
%!PS
/Helvetica findfont 32 scalefont setfont
40 150 moveto (Scanned, printed and recognised) show
40 90 moveto (by the Q455 host software) show
showpage
PS
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r300 -g2400x900 -o "$work/words.ppm" "$work/words.ps"
printf '"ZorvexScan-Q455MF V1.03" = pnm:0 filename="%s" resolution=300\n' "$work/words.ppm" > "$sources"
sed 's/"DstID"="1"/"DstID"="2"/' scanner/root/registry.reg > "$settings"
"$scan"
# The copier's document is the newest job: one above the highest id.
job=$(ls "$printer"/job-*.prn | sort -V | tail -n 1)
"$bin/pelo-dump" --summary "$job" | sed -n "/^sheet\|^end of stream/p"
"$bin/pelo-render" --dpi 100 "$job" -o "$work/render" >/dev/null
cp "$work/render/sheet-001.png" "$pictures/scan-printed-sheet1.png"
echo "    -> $pictures/scan-printed-sheet1.png"

stage_done

stage "ZorvexMFP with OCR: the same page recognised by SPRINT.EXE into $Q455_ROOT/documents/words.txt"
{ cat scanner/root/registry.reg; printf '\n[HKEY_CURRENT_USER\\Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03\\Dest40]\n"NeedOCR"="TRUE"\n"Path"="C:\\\\Program Files\\\\Sprint\\\\SPRINT.EXE"\n'; } \
  | sed 's/"DstID"="1"/"DstID"="40"/' > "$settings"
printf 'type 1152 "words"\nenter\n' > "$work/ocr.script"
"$scan" --script "$work/ocr.script"
echo "--- $Q455_ROOT/documents/words.txt:"
cat "$Q455_ROOT/documents/words.txt"
stage_done

print_summary
cat <<EOF

What to look at:
  spool files (one per document)    $printer/job-*.prn, with job-*.info beside each
                                    (the last one is the copier's)
  pictures of the printed sheets    $pictures/job-*/sheet-*.png
  the poster put together           $pictures/job-*-poster/
  the PDF, 1-up and 4-up            $pictures/pdf-*.png
  the colour dialog's previews      $pictures/colour-*.png
  the scanned pages                 $Q455_ROOT/documents/Image1.bmp, Image2.bmp
  the copier's printed page         $pictures/scan-printed-sheet1.png
  the recognised words              $Q455_ROOT/documents/words.txt
  the simulated printer's log       $Q455_ROOT/pelomon/pelomon.log
EOF
