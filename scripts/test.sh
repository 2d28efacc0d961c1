#!/usr/bin/env bash
# Builds and runs every test: the host build, the sanitizer build, the
# bounded fuzz runs and the 32-bit Windows cross build with its export checks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in host asan fuzz win32; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "=== all tests passed ==="
