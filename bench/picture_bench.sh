#!/usr/bin/env bash
# A picture far larger than it prints, through pelo-print: the spool
# stream's bytes, the time and the peak memory.
#
#   bench/picture_bench.sh [BUILD_DIR [SIDE [OTHER_PELO_PRINT]]]
#
# BUILD_DIR defaults to build/host, SIDE (pixels a side of the square RGB
# PNG, made by bench/make_ramp_png.py) to 20000. With OTHER_PELO_PRINT (for
# example an older build's), both run in turn on the same file, for a
# side-by-side figure. Each run prints into a folder spooler of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
side=${2:-20000}
other=${3:-}
cmake --build "$build" --target pelo-print quenpix >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/q455-picture-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 bench/make_ramp_png.py "$side" "$side" "$work/picture.png"
echo "picture: ${side} x ${side} RGB, $(stat -c %s "$work/picture.png") bytes of PNG"

run() {
  local name=$1 program=$2 root="$work/root-$1"
  mkdir -p "$root/printers/Q455" "$root/windows/system32"
  cp "$build/root/windows/system32/libQuenpix.so" "$root/windows/system32/"
  Q455_ROOT="$root" Q455_SPOOLER=folder /usr/bin/time -f "%e %M" -o "$work/time-$name" \
    "$program" "$work/picture.png" >"$work/out-$name"
  read -r seconds kilobytes <"$work/time-$name"
  printf '%-8s %12d bytes of stream  %7.2f s  %7d MB peak  (%s)\n' "$name" \
    "$(stat -c %s "$root/printers/Q455/job-1.prn")" "$seconds" $((kilobytes / 1024)) "$program"
  rm -rf "$root"
}
run this "$build/tools/pelo-print"
[ -z "$other" ] || run other "$other"
