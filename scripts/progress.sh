# Stage headings, timings and the closing summary of the two commands
# (sourced by scripts/test.sh and scripts/demo.sh).
#
#   stage TITLE            prints "=== [elapsed] TITLE" and starts the stage's clock
#   stage_done [NOTE]      ends the stage: one row of the summary, with NOTE
#   stage_row SECONDS [NOTE]  ends it with a time of its own (work that ran
#                          in the background, beside an earlier stage)
#   print_summary          the table of every stage, and the whole time
#   build_preset PRESET    configures and builds PRESET, showing Ninja's status line
#   test_preset PRESET     runs PRESET's tests; progress_tests then holds CTest's count line

progress_start=$(date +%s)
progress_rows=()
progress_title=""
progress_stage_start=0

progress_clock() {
  local s=$1
  printf '%d:%02d' $((s / 60)) $((s % 60))
}

stage() {
  progress_title=$1
  progress_stage_start=$(date +%s)
  echo
  echo "=== [$(progress_clock $((progress_stage_start - progress_start)))] $progress_title"
}

stage_done() {
  local now
  now=$(date +%s)
  progress_rows+=("$(printf '%-44s %7s  %s' "$progress_title" "$(progress_clock $((now - progress_stage_start)))" "${1:-}")")
}

stage_row() {
  progress_rows+=("$(printf '%-44s %7s  %s' "$progress_title" "$(progress_clock "$1")" "${2:-}")")
}

print_summary() {
  local now row
  now=$(date +%s)
  echo
  echo "=== summary"
  printf '%-44s %7s  %s\n' "stage" "time" ""
  for row in "${progress_rows[@]}"; do
    echo "$row"
  done
  printf '%-44s %7s\n' "all" "$(progress_clock $((now - progress_start)))"
}

# Ninja prints its status line ([done/total, percent, seconds]) in place on a
# terminal, one line per step elsewhere.
export NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p %es] "}

build_preset() {
  local preset=$1
  mkdir -p build
  cmake --preset "$preset" >"build/configure-$preset.log" 2>&1 || {
    cat "build/configure-$preset.log" >&2
    echo "configuring $preset failed" >&2
    return 1
  }
  cmake --build --preset "$preset"
}

# CTest's own lines go to the terminal and to build/<preset>/ctest.log.
progress_tests=""
test_preset() {
  local preset=$1 log="build/$1/ctest.log" status=0
  ctest --preset "$preset" 2>&1 | tee "$log" || status=$?
  progress_tests=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  return $status
}
