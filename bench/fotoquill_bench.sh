#!/usr/bin/env bash
# Fotoquill's writers beside the usual command-line converters, on an A4 page
# at 300 dpi, 24 bits (2480 x 3508, a synthetic scan: paper, text, a photo):
#
#   bench/fotoquill_bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build/host) must be a host build; fotoquill_sample is
# built there. It writes the page as PPM and times CImageRW::WriteImage for
# each format (in memory, then one file write). The same PPM then goes through
# cjpeg (libjpeg-turbo-progs) and netpbm's converters with the same settings
# where they have them. Prints seconds and file sizes side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
cmake --build "$build" --target fotoquill_sample >/dev/null
sample=$(find "$build" -name fotoquill_sample -type f -perm -u+x | head -1)
for tool in cjpeg pnmtopng pnmtotiff ppmtobmp pamtotga ppmtopcx pnmquant ppmtogif; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/fotoquill-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { echo "${EPOCHREALTIME/./}"; }
size() { stat -c %s "$1"; }
# Runs "$@" with the page on standard input into $out; prints seconds.
timed() {
  local out=$1
  shift
  local t0 t1
  t0=$(now)
  "$@" <"$work/page.ppm" >"$out" 2>/dev/null
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e6 }'
}

declare -A ours ourSize
while read -r ext seconds bytes; do
  ours[$ext]=$seconds
  ourSize[$ext]=$bytes
done < <("$sample" page "$work")

printf '%-5s %10s %10s   %-38s %10s %10s\n' format fotoquill MB tool seconds MB
row() {  # ext, tool description, seconds, file
  printf '%-5s %10s %10.2f   %-38s %10s %10.2f\n' "$1" "${ours[$1]}" "$(awk -v b="${ourSize[$1]}" 'BEGIN { print b / 1e6 }')" \
    "$2" "$3" "$(awk -v b="$(size "$4")" 'BEGIN { print b / 1e6 }')"
}
s=$(timed "$work/t.bmp" ppmtobmp);                          row bmp "ppmtobmp" "$s" "$work/t.bmp"
s=$(timed "$work/t.tif" pnmtotiff -lzw -predictor=2);      row tif "pnmtotiff -lzw -predictor=2" "$s" "$work/t.tif"
s=$(timed "$work/t.tga" pamtotga -rgb);            row tga "pamtotga -rgb (RLE)" "$s" "$work/t.tga"
s=$(timed "$work/t.pcx" ppmtopcx -24bit);                  row pcx "ppmtopcx -24bit" "$s" "$work/t.pcx"
s=$(timed "$work/t.png" pnmtopng);                         row png "pnmtopng" "$s" "$work/t.png"
s=$(timed "$work/t.gif" sh -c 'pnmquant 256 | ppmtogif');  row gif "pnmquant 256 | ppmtogif (median cut)" "$s" "$work/t.gif"
s=$(timed "$work/t.jpg" cjpeg -quality 90);                row jpg "cjpeg -quality 90" "$s" "$work/t.jpg"
