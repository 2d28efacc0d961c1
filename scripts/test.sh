#!/usr/bin/env bash
# Builds and runs every test: the host build, the sanitizer build, the
# bounded fuzz runs, the 32-bit Windows cross build with its export checks,
# and the 64-bit Windows cross build, whose tests run under Wine (after the
# host build, whose printed bytes they compare with).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in host asan fuzz win32 win64; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "=== all tests passed ==="
