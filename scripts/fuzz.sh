#!/usr/bin/env bash
# A fuzzing campaign outside CI:
#
#   scripts/fuzz.sh [MINUTES] [TARGET...]
#
# Builds the fuzz preset (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each fuzz target, or the named ones,
# for MINUTES (default 30), two at a time. Each run starts from the kept
# corpus, the regression inputs and the seeds, and writes new inputs to
# build/fuzz/campaign/<target>/. At the first finding every run stops and the
# input and the stack trace are shown; otherwise the new coverage is merged
# back into the kept corpus (<source dir>/fuzz/corpus/<target>/), ready to
# commit. Logs: build/fuzz/campaign/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fuzz.sh [MINUTES] [TARGET...]" >&2
  exit 2
}

minutes=30
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  minutes=$1
  shift
fi
case "${1:-}" in -h | --help) usage ;; esac
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); print (s < 1 ? 1 : s) }')

# The undefined-behaviour checks print a stack trace too.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

manifest=build/fuzz/fuzz-targets.tsv
campaign=build/fuzz/campaign
mkdir -p "$campaign"

declare -A program corpus dict extra inputs
all=()
while IFS=$'\t' read -r name bin kept dictionary flags others; do
  [ -n "$name" ] || continue
  all+=("$name")
  program[$name]=$bin
  corpus[$name]=$kept
  dict[$name]=$dictionary
  extra[$name]=$flags
  inputs[$name]=$others
done <"$manifest"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  if [ -z "${program[$t]:-}" ]; then
    echo "unknown fuzz target: $t (targets: ${all[*]})" >&2
    exit 2
  fi
done

# Arguments shared by the runs and the merge.
common_args() {
  local t=$1
  printf '%s\n' -rss_limit_mb=2048 -timeout=20
  [ "${dict[$t]}" = "-" ] || printf '%s\n' "-dict=${dict[$t]}"
  [ "${extra[$t]}" = "-" ] || tr ';' '\n' <<<"${extra[$t]}"
}

declare -A running=()  # pid -> target

start() {
  local t=$1 dirs
  mkdir -p "$campaign/$t" "${corpus[$t]}"
  IFS=';' read -r -a dirs <<<"${inputs[$t]}"
  local args
  mapfile -t args < <(common_args "$t")
  echo "fuzzing $t for $seconds s"
  "${program[$t]}" "${args[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$campaign/$t-" "$campaign/$t" "${corpus[$t]}" "${dirs[@]}" \
    >"$campaign/$t.log" 2>&1 &
  running[$!]=$t
}

stop_all() {
  local pid
  for pid in "${!running[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap 'stop_all; exit 130' INT TERM

# The input and the stack trace of a run that ended with a finding.
report_finding() {
  local t=$1 log="$campaign/$1.log" input
  input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
  echo
  echo "=== finding in $t ==="
  echo "input: ${input:-(none written; see $log)}"
  echo "log:   $log"
  echo "replay: ${program[$t]} $input"
  echo
  # From the sanitizer's or the engine's first report to the end.
  awk '/ERROR: |runtime error: |deadly signal|ALARM: |out-of-memory/ { on = 1 } on' "$log" | head -n 80
}

wait_one() {
  local pid rc=0
  wait -n -p pid || rc=$?
  local t=${running[$pid]}
  unset "running[$pid]"
  if [ "$rc" -ne 0 ]; then
    stop_all
    report_finding "$t"
    exit 1
  fi
}

for t in "${targets[@]}"; do
  while [ ${#running[@]} -ge 2 ]; do wait_one; done
  start "$t"
done
while [ ${#running[@]} -gt 0 ]; do wait_one; done
trap - INT TERM

echo
echo "=== no finding; merging new coverage into the kept corpora ==="
for t in "${targets[@]}"; do
  log="$campaign/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  pcs=$(sed -n 's/.*PC tables (\([0-9]*\) PCs).*/\1/p' "$log" | head -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")

  # Merge the kept corpus and the campaign's inputs into a fresh folder: the
  # smallest set the engine finds that keeps every covered edge. Hit counts
  # are left out of the comparison (-use_counters=0), which keeps the
  # committed corpus to a few hundred kilobytes; campaigns find them again.
  merged=$(mktemp -d "$campaign/$t-merge.XXXXXX")
  mapfile -t args < <(common_args "$t")
  if ! "${program[$t]}" "${args[@]}" -merge=1 -use_counters=0 "$merged" "${corpus[$t]}" "$campaign/$t" \
    >"$campaign/$t-merge.log" 2>&1; then
    echo "merge of $t failed; see $campaign/$t-merge.log" >&2
    rm -rf "$merged"
    exit 1
  fi
  find "${corpus[$t]}" -maxdepth 1 -type f -delete
  find "$merged" -maxdepth 1 -type f -exec mv -t "${corpus[$t]}" {} +
  rm -rf "$merged" "$campaign/$t"
  files=$(find "${corpus[$t]}" -maxdepth 1 -type f | wc -l)
  bytes=$(find "${corpus[$t]}" -maxdepth 1 -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  printf '%s: %s runs in %s s, cov %s of %s PCs, ft %s; kept corpus %s files, %s bytes (%s)\n' \
    "$t" "${runs:-?}" "$seconds" "${cov:-?}" "${pcs:-?}" "${ft:-?}" "$files" "$bytes" "${corpus[$t]}"
done
echo "Commit the kept corpora if they changed: git status -- '*/fuzz/corpus'"
