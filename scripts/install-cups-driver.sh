#!/usr/bin/env bash
# Installs the Q455 CUPS driver from a build folder:
#
#   scripts/install-cups-driver.sh [BUILD_DIR] [PREFIX]
#
# BUILD_DIR defaults to build/host, PREFIX to /usr. DESTDIR, when set, is put
# before every path (a staging folder: nothing outside it is touched). Puts
#   PREFIX/lib/cups/filter/rastertoq455                 the filter
#   PREFIX/lib/q455/root/windows/system32/libPelo32.so  what the filter loads
#   PREFIX/lib/q455/root/windows/system32/libQuenpix.so
#   PREFIX/share/ppd/q455/q455.ppd                      the PPD
# The filter finds its root two folders above its own (../../q455/root), so
# it runs under cupsd without Q455_ROOT. Then, with the printer on USB:
#   lpadmin -p Q455 -E -v usb://... -m q455/q455.ppd
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/host}
prefix=${2:-/usr}
[ -f "$build/CMakeCache.txt" ] || { echo "install-cups-driver.sh: no configured build in $build" >&2; exit 1; }
cmake --build "$build" --target rastertoq455 q455_ppd Pelo32 quenpix
cmake --install "$build" --component q455-cups --prefix "$prefix"
echo "Installed into ${DESTDIR:-}$prefix. Add a queue with:"
echo "  lpadmin -p Q455 -E -v usb://... -m q455/q455.ppd"
