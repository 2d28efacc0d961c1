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
#
# With Q455_WINE_DISPLAY=xvfb a program gets a display of its own: a private
# Xvfb (Debian package xvfb) on a free display number, only on a local
# socket and with a fresh access cookie, stopped when the program ends.
# Wine starts its desktop on the display of the first program of a prefix
# server, so this waits (up to 60 s) for the prefix's server to end first:
# run such a program alone in its prefix. With Q455_WINE_DISPLAY_PREFIX set,
# such runs use that prefix instead, which --setup makes as a copy of
# PREFIX, so that programs without a display go on in PREFIX meanwhile
# (CTest: one display test at a time, beside the others). --setup also
# copies PREFIX to Q455_WINE_PRINT_PREFIX when that is set (the printing
# test's own prefix), and --stop ends the copies' servers too. The prefix is set
# to let Wine draw window frames itself (no window manager runs on the
# display).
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
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY

case "${Q455_WINE_DISPLAY:-}" in
  "" | xvfb) ;;
  *) echo "wine-run.sh: Q455_WINE_DISPLAY is empty or xvfb, not: $Q455_WINE_DISPLAY" >&2; exit 2 ;;
esac

xvfb_pid=
xvfb_dir=
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
  if [ -n "$xvfb_dir" ]; then
    rm -rf "$xvfb_dir"
    xvfb_dir=
  fi
}

# Starts Xvfb on the first free display from :99 on and exports DISPLAY and
# XAUTHORITY. Two runs may pick the same number at once; the loser's server
# exits at once and the next number is tried.
start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || { echo "wine-run.sh: Xvfb not found (Debian package xvfb)" >&2; return 1; }
  command -v xauth >/dev/null 2>&1 || { echo "wine-run.sh: xauth not found (Debian package xauth)" >&2; return 1; }
  xvfb_dir=$(mktemp -d "${TMPDIR:-/tmp}/q455-xvfb.XXXXXX")
  trap stop_xvfb EXIT
  trap 'stop_xvfb; exit 143' TERM
  trap 'stop_xvfb; exit 130' INT
  local n cookie
  for n in $(seq 99 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    : >"$xvfb_dir/auth"
    xauth -q -f "$xvfb_dir/auth" add ":$n" . "$cookie"
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset -auth "$xvfb_dir/auth" \
      >"$xvfb_dir/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    # Up when its socket appears; gone when another server holds the number.
    for _ in $(seq 100); do
      if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n" XAUTHORITY="$xvfb_dir/auth"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  echo "wine-run.sh: could not start Xvfb; its last words:" >&2
  cat "$xvfb_dir/xvfb.log" >&2 || true
  return 1
}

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
      # Copied while no server of the prefix runs, so that its registry
      # files are whole.
      timeout 60 "$wineserver" -w || true
      for copy in "${Q455_WINE_DISPLAY_PREFIX:-}" "${Q455_WINE_PRINT_PREFIX:-}"; do
        [ -n "$copy" ] || continue
        rm -rf "$copy"
        cp -a "$prefix" "$copy"
      done
    ) 9>"$prefix.lock"
    ;;
  --stop)
    timeout 30 "$wineserver" -k 2>/dev/null || true
    for copy in "${Q455_WINE_DISPLAY_PREFIX:-}" "${Q455_WINE_PRINT_PREFIX:-}"; do
      [ -n "$copy" ] || continue
      WINEPREFIX=$copy timeout 30 "$wineserver" -k 2>/dev/null || true
    done
    ;;
  *)
    if [ "${Q455_WINE_DISPLAY:-}" != xvfb ]; then
      exec timeout -k 10 "${Q455_WINE_TIMEOUT:-600}" "$wine" "$@"
    fi
    if [ -n "${Q455_WINE_DISPLAY_PREFIX:-}" ]; then
      [ -f "$Q455_WINE_DISPLAY_PREFIX/system.reg" ] ||
        { echo "wine-run.sh: no display prefix $Q455_WINE_DISPLAY_PREFIX (run --setup with it set)" >&2; exit 1; }
      prefix=$Q455_WINE_DISPLAY_PREFIX
      export WINEPREFIX=$prefix
    fi
    timeout 60 "$wineserver" -w 2>/dev/null || true
    # With no window manager on the display, Wine draws the windows' frames
    # and captions itself, so that pictures of a window show them.
    if ! grep -q '^"Decorated"="N"' "$prefix/user.reg" 2>/dev/null; then
      timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
      timeout 60 "$wineserver" -w 2>/dev/null || true
    fi
    start_xvfb
    status=0
    timeout -k 10 "${Q455_WINE_TIMEOUT:-600}" "$wine" "$@" || status=$?
    # The prefix's desktop belongs to this display: end it with the display.
    timeout 60 "$wineserver" -w 2>/dev/null || true
    stop_xvfb
    exit "$status"
    ;;
esac
