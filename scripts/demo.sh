#!/usr/bin/env bash
# The main job: builds the host software, prints sample documents through
# Pelo32 into the host spooler and lists the spool files with pelo-dump.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset host >/dev/null
cmake --build --preset host >/dev/null

# The build prepared build/host/root: printers/Q455 and the scaling library
# in windows/system32. Each run starts with an empty printer folder.
export Q455_ROOT="$PWD/build/host/root"
printer="$Q455_ROOT/printers/Q455"
rm -f "$printer"/job-*
bin=build/host/tools

"$bin/print_sample/pelo-print-sample" --pages 3 --document "Three portrait pages"
"$bin/print_sample/pelo-print-sample" --pages 5 --per-sheet 4 --landscape --document "Five landscape pages, four per sheet"
"$bin/print_sample/pelo-print-sample" --pages 1 --tiles 4 --resolution 600 --document "One poster page on four sheets"

for job in "$printer"/job-1.prn "$printer"/job-2.prn "$printer"/job-3.prn; do
  echo
  echo "=== $job"
  cat "${job%.prn}.info"
  "$bin/pelo-dump" "$job"
done
