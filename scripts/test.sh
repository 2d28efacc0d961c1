#!/usr/bin/env bash
# Builds and runs every test: the host build, the AddressSanitizer and
# UndefinedBehaviorSanitizer build, the ThreadSanitizer build of the code
# that runs on several threads, the bounded fuzz runs, the 64-bit Windows
# cross build, whose tests run under Wine (after the host build, whose
# printed bytes they compare with), and the 32-bit Windows cross build with
# its export checks. Each stage says what it does and how long it took; the
# summary at the end has every stage's time and test count.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/progress.sh

stage "Debian packages the build needs"
scripts/install-deps.sh
stage_done

failed=()
run_tests() {
  local preset=$1
  stage "$preset: tests"
  if test_preset "$preset"; then
    stage_done "$progress_tests"
  else
    stage_done "FAILED: $progress_tests (build/$preset/ctest.log)"
    failed+=("$preset")
  fi
}

for preset in host asan tsan fuzz win64; do
  stage "$preset: build (build/$preset)"
  build_preset "$preset"
  stage_done
  [ "$preset" = win64 ] || run_tests "$preset"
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
run_tests win64

stage "win32: build and export checks, beside the win64 tests (build/win32)"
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
