#!/usr/bin/env bash
# Runs a Windows program of the win64 build under Wine, in a private prefix:
#
#   scripts/wine-run.sh PREFIX PROGRAM [ARGS...]
#   scripts/wine-run.sh PREFIX --setup [DLL...]   create the prefix, copy the
#                                                 DLLs into its system folder
#   scripts/wine-run.sh PREFIX --stop             end the prefix's server
#
# No display is used and Wine's own messages are off. A program that runs
# longer than Q455_WINE_TIMEOUT seconds (default 600) is stopped, so a test
# never hangs. The exit status is the program's.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: scripts/wine-run.sh PREFIX PROGRAM [ARGS...] | --setup [DLL...] | --stop" >&2
  exit 2
fi
prefix=$1
shift
case "$prefix" in
  /*) ;;
  *) echo "wine-run.sh: the prefix must be an absolute path: $prefix" >&2; exit 2 ;;
esac

wine=${Q455_WINE:-}
if [ -z "$wine" ]; then
  for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
      wine=$(command -v "$candidate")
      break
    fi
  done
fi
[ -n "$wine" ] || { echo "wine-run.sh: wine64 not found (Debian package wine64)" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
command -v "$wineserver" >/dev/null 2>&1 || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko download prompts, no desktop integration.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY

case "$1" in
  --setup)
    shift
    mkdir -p "$(dirname "$prefix")"
    # One creation at a time; a prefix that exists is only updated.
    (
      flock -w 120 9 || { echo "wine-run.sh: prefix $prefix is locked" >&2; exit 1; }
      if [ ! -f "$prefix/system.reg" ]; then
        timeout 120 "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
        timeout 60 "$wineserver" -w || true
      fi
      [ -d "$prefix/drive_c/windows/system32" ] || { echo "wine-run.sh: could not create the prefix $prefix" >&2; exit 1; }
      for dll in "$@"; do
        cp -f "$dll" "$prefix/drive_c/windows/system32/"
      done
    ) 9>"$prefix.lock"
    ;;
  --stop)
    timeout 30 "$wineserver" -k 2>/dev/null || true
    ;;
  *)
    exec timeout -k 10 "${Q455_WINE_TIMEOUT:-600}" "$wine" "$@"
    ;;
esac
