#!/usr/bin/env bash
# Prints sample documents through the Windows build's Pelo32.dll under Wine
# into Wine's spooler, which hands them to a private CUPS scheduler whose raw
# queues write to files, and compares each document byte for byte with what
# the host build prints for the same calls into its folder spooler.
#
#   print_under_wine.sh WORK HOST_SAMPLE HOST_SCALER WIN_SAMPLE WINE_RUN PREFIX CUPS_SCRIPT CUPS_DIR HOST_FONTS
#
# CUPS_SERVER must name the scheduler in CUPS_DIR; the prefix must hold the
# scaling library in its system folder (the test fixtures see to both).
# Both samples draw their text with the raster fonts the host build made in
# HOST_FONTS; the Windows one reads them through Wine's drive Z:.
set -euo pipefail
[ $# -eq 9 ] || { echo "usage: $0 WORK HOST_SAMPLE HOST_SCALER WIN_SAMPLE WINE_RUN PREFIX CUPS_SCRIPT CUPS_DIR HOST_FONTS" >&2; exit 2; }
work=$1 host_sample=$2 host_scaler=$3 win_sample=$4 wine_run=$5 prefix=$6 cups=$7 cups_dir=$8 host_fonts=$9

if [ ! -x "$host_sample" ] || [ ! -f "$host_scaler" ] || [ ! -d "$host_fonts" ]; then
  echo "the host build's pelo-print-sample, scaling library and fonts are needed for the comparison:" >&2
  echo "  $host_sample" >&2
  echo "  $host_scaler" >&2
  echo "  $host_fonts" >&2
  echo "build the host preset first: cmake --preset host && cmake --build --preset host" >&2
  exit 1
fi

case "$host_fonts" in
  /*) ;;
  *) echo "HOST_FONTS must be an absolute path: $host_fonts" >&2; exit 2 ;;
esac
# The same folder as Windows sees it under Wine: drive Z: is the root.
win_fonts="Z:${host_fonts//\//\\}"

rm -rf "$work"
mkdir -p "$work/root/windows/system32"
cp "$host_scaler" "$work/root/windows/system32/"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The last job id of a queue, from lines "QUEUE-ID user size date".
last_job() {
  timeout 30 lpstat -W all -o "$1" 2>/dev/null | sed -n "s/^$1-\([0-9]*\) .*/\1/p" | sort -n | tail -1
}

# name, then the sample's arguments: one page per sheet, several per sheet
# with a half-filled last sheet, landscape (a landscape page alone goes band
# by band), posters, and photographs of every depth at both resolutions.
cases=(
  "one-up|--pages 3"
  "four-up|--pages 5 --per-sheet 4"
  "two-up-landscape|--pages 3 --per-sheet 2 --landscape"
  "one-up-landscape-600dpi|--pages 1 --landscape --resolution 600"
  "six-up-letter|--pages 7 --per-sheet 6 --letter"
  "poster-4|--pages 2 --tiles 4"
  "poster-9-600dpi|--pages 1 --tiles 9 --resolution 600"
  "grey-photo-600dpi|--pages 2 --dib-depth 8 --resolution 600"
  "mono-photo|--pages 1 --dib-depth 1"
  "palette-photo-two-up|--pages 4 --dib-depth 4 --per-sheet 2"
)

for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  queue="wine-$name"
  echo "--- $name: ${args[*]}"
  "$cups" queue "$cups_dir" "$queue" >/dev/null
  mkdir -p "$work/root/printers/$queue"
  if ! Q455_ROOT="$work/root" "$host_sample" --printer "$queue" --document "$name" --fonts "$host_fonts" "${args[@]}" >"$work/$name.host.log" 2>&1; then
    fail "$name: the host build did not print"; cat "$work/$name.host.log" >&2; continue
  fi
  before=$(last_job "$queue")
  if ! "$wine_run" "$prefix" "$win_sample" --printer "$queue" --document "$name" --fonts "$win_fonts" "${args[@]}" >"$work/$name.wine.log" 2>&1; then
    fail "$name: the Windows build did not print under Wine"; cat "$work/$name.wine.log" >&2; continue
  fi
  job=$(last_job "$queue")
  if [ -z "$job" ] || [ "$job" = "$before" ]; then
    fail "$name: no job reached the scheduler"
    cat "$work/$name.wine.log" >&2
    continue
  fi
  if ! "$cups" wait "$cups_dir" "$queue" "$job" 60; then
    fail "$name: job $job did not complete"
    timeout 30 lpstat -W all -o "$queue" >&2 || true
    tail -n 20 "$cups_dir/log/error_log" >&2 2>/dev/null || true
    continue
  fi
  expected="$work/root/printers/$queue/job-1.prn"
  arrived="$cups_dir/devices/$queue.prn"
  if cmp "$expected" "$arrived"; then
    echo "    $(stat -c %s "$arrived") bytes, identical"
  else
    fail "$name: the bytes that arrived differ from the host spooler's ($(stat -c %s "$arrived") vs $(stat -c %s "$expected"))"
  fi
done

# Printers the spooler does not know, also names of known queues with path
# characters or quotes around them: the document fails at its start and
# nothing reaches any queue.
for printer in "No such Q455 queue" "wine-one-up/../wine-one-up" "..\\wine-one-up" "\"wine-one-up\"" "wine-one-up'"; do
  echo "--- unknown printer: $printer"
  jobs_before=$(timeout 30 lpstat -W all -o 2>/dev/null | wc -l)
  set +e
  "$wine_run" "$prefix" "$win_sample" --printer "$printer" --fonts "$win_fonts" --pages 1 >"$work/unknown.log" 2>&1
  status=$?
  set -e
  [ "$status" -eq 1 ] || { fail "printer '$printer': exit status $status, expected 1"; cat "$work/unknown.log" >&2; }
  jobs_after=$(timeout 30 lpstat -W all -o 2>/dev/null | wc -l)
  [ "$jobs_after" -eq "$jobs_before" ] || fail "printer '$printer': a job reached the scheduler"
done

# A font folder the sample cannot read: it says so and stops before the
# document starts.
echo "--- missing fonts"
jobs_before=$(timeout 30 lpstat -W all -o 2>/dev/null | wc -l)
set +e
"$wine_run" "$prefix" "$win_sample" --printer wine-one-up --fonts 'Z:\no\such\folder' --pages 1 >"$work/fonts.log" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || { fail "missing fonts: exit status $status, expected 1"; cat "$work/fonts.log" >&2; }
grep -q "cannot read the font file" "$work/fonts.log" || fail "missing fonts: no message naming the font file"
jobs_after=$(timeout 30 lpstat -W all -o 2>/dev/null | wc -l)
[ "$jobs_after" -eq "$jobs_before" ] || fail "missing fonts: a job reached the scheduler"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all documents arrived byte for byte"
