#!/usr/bin/env bash
# The CUPS filter's speed beside the rasteriser's, on a 20-page A4 PDF at
# 300 dpi with the Q455 PPD:
#
#   bench/cups_filter_bench.sh [BUILD_DIR] [RASTERISER]
#
# BUILD_DIR defaults to build/host (rastertoq455, the PPD and
# documents/sample-20.pdf are built there), RASTERISER to gstoraster, what
# the CUPS chain picks (pdftoraster is the other). The PDF is rasterised once
# into a file, timed; then rastertoq455 reads that file, timed. Prints pages
# per second for both.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
rasteriser=${2:-gstoraster}
case "$rasteriser" in gstoraster | pdftoraster) ;; *) echo "RASTERISER: gstoraster or pdftoraster" >&2; exit 2 ;; esac
cmake --build "$build" --target rastertoq455 q455_ppd q455_test_documents >/dev/null
pdf="$build/documents/sample-20.pdf"
ppd="$build/ppd/q455.ppd"
filter="$build/driver/cups/rastertoq455"
work=$(mktemp -d "${TMPDIR:-/tmp}/q455-filter-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
pages=20

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) / 1e6 }'; }
now() { echo "${EPOCHREALTIME/./}"; }

# pdftopdf first, as CUPS runs it: the rasterisers take its output.
PPD="$ppd" /usr/lib/cups/filter/pdftopdf 1 bench bench 1 "" "$pdf" >"$work/job.pdf" 2>/dev/null
t0=$(now)
PPD="$ppd" "/usr/lib/cups/filter/$rasteriser" 1 bench bench 1 "" "$work/job.pdf" >"$work/job.ras" 2>"$work/raster.log"
t1=$(now)
"$filter" 1 bench bench 1 "" "$work/job.ras" >"$work/job.prn" 2>"$work/filter.log"
t2=$(now)
r=$(seconds "$t0" "$t1")
f=$(seconds "$t1" "$t2")
printf '%-14s %8s s  %7s pages/s  (%s MB raster)\n' "$rasteriser" "$r" "$(awk -v s="$r" -v p=$pages 'BEGIN { printf "%.2f", p / s }')" \
  "$(( $(stat -c %s "$work/job.ras") / 1000000 ))"
printf '%-14s %8s s  %7s pages/s  (%s MB spool stream)\n' rastertoq455 "$f" "$(awk -v s="$f" -v p=$pages 'BEGIN { printf "%.2f", p / s }')" \
  "$(( $(stat -c %s "$work/job.prn") / 1000000 ))"
