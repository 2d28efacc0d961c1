#!/usr/bin/env bash
# Builds and runs every test: the host build, the AddressSanitizer and
# UndefinedBehaviorSanitizer build, the ThreadSanitizer build of the code
# that runs on several threads, the bounded fuzz runs, the 64-bit Windows
# cross build, whose tests run under Wine (after the host build, whose
# printed bytes they compare with), and the 32-bit Windows cross build with
# its export checks. Each stage says what it does and how long it took; the
# summary at the end has every stage's time and test count.
#
# Each preset's tests run beside the next preset's build, and the win64
# tests beside the win32 build: see start_tests below.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/progress.sh

# Work left in the background ends with the command, on an interrupt too.
stop_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do
    stop_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
stop_background() {
  local job
  for job in $(jobs -p); do
    stop_tree "$job"
  done
}
trap stop_background EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stage "Debian packages the build needs"
scripts/install-deps.sh
stage_done

failed=()

# A preset's tests run in the background, their CTest output in
# build/<preset>/ctest.log, while the next preset builds in the foreground.
# Much of a test run is waiting (on servers, on sleeps, on process starts),
# and the build, at a lower priority, takes only the processor time the
# tests leave, so the tests run as fast as they would alone.
tests_preset=""
tests_job=""
start_tests() {
  tests_preset=$1
  rm -f "build/$1/tests.result"
  (
    start=$(date +%s)
    status=0
    ctest --preset "$1" >"build/$1/ctest.log" 2>&1 </dev/null || status=$?
    echo "$status $(($(date +%s) - start))" >"build/$1/tests.result"
  ) &
  tests_job=$!
}

# Waits for the background tests and reports them: CTest's count line, and
# on failure every line of the log but the passing tests.
finish_tests() {
  local beside=$1 preset=$tests_preset log="build/$tests_preset/ctest.log" status=0 seconds=0 count
  [ -n "$tests_job" ] || return 0
  stage "$preset: tests, beside the $beside"
  echo "(CTest's output: $log)"
  wait "$tests_job" || true
  tests_job=""
  read -r status seconds <"build/$preset/tests.result" || status=1
  count=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ]; then
    echo "$count"
    stage_row "$seconds" "$count"
  else
    grep -vE '^ *Start +[0-9]+:|Passed +[0-9.]+ sec' "$log" || true
    stage_row "$seconds" "FAILED: $count ($log)"
    failed+=("$preset")
  fi
}

# A build that fails still reports the tests that ran beside it.
build_or_stop() {
  local preset=$1 beside=$2
  stage "$preset: build${beside:+, beside the $beside tests}"
  if ! nice -n 10 bash -c '. scripts/progress.sh && build_preset "$1"' _ "$preset"; then
    stage_done "FAILED"
    finish_tests "failed $preset build"
    print_summary
    echo "=== the $preset build failed"
    exit 1
  fi
  stage_done
}

previous=""
for preset in host asan tsan fuzz win64; do
  build_or_stop "$preset" "$previous"
  finish_tests "$preset build"
  [ "$preset" = win64 ] || start_tests "$preset"
  previous=$preset
done

# The tests under Wine mostly wait for Wine and its displays, so the 32-bit
# build, which only computes, runs beside them with its output in a log.
win32_log=build/win32-stage.log
rm -f build/win32-stage.result
echo
echo "=== the win32 build and its export checks run beside the win64 tests: $win32_log"
(
  start=$(date +%s)
  status=0
  { build_preset win32 && test_preset win32; } || status=$?
  echo "$status $(($(date +%s) - start)) $progress_tests" >build/win32-stage.result
  exit "$status"
) >"$win32_log" 2>&1 &
win32_job=$!
stage "win64: tests"
if test_preset win64; then
  stage_done "$progress_tests"
else
  stage_done "FAILED: $progress_tests (build/win64/ctest.log)"
  failed+=(win64)
fi

stage "win32: build and checks, beside the win64 tests"
win32_status=0
wait "$win32_job" || win32_status=$?
read -r _ win32_seconds win32_tests <build/win32-stage.result || true
if [ "$win32_status" -eq 0 ]; then
  sed -n '/tests passed/,$p' "$win32_log"
  stage_done "$win32_tests (build and tests took $(progress_clock "${win32_seconds:-0}") in all)"
else
  tail -n 40 "$win32_log"
  stage_done "FAILED (see $win32_log)"
  failed+=(win32)
fi

print_summary
if [ ${#failed[@]} -gt 0 ]; then
  echo "=== tests failed in: ${failed[*]}"
  exit 1
fi
echo "=== all tests passed"
