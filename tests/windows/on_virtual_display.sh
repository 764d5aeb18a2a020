#!/usr/bin/env bash
# Runs COMMAND with a virtual X display (Xvfb) for the Windows programs it
# starts under Wine (scripts/wine-run), and exits with COMMAND's status.
#
#   tests/windows/on_virtual_display.sh COMMAND [ARGUMENT...]
#
# COMMAND finds the display in DISPLAY and VORELAN_WINE_DISPLAY, and Wine
# runs in a prefix of its own, the usual one (VORELAN_WINEPREFIX, else
# build-windows/wineprefix) with "-display" after its name: Wine's desktop
# process keeps the display it was first started with. The screen is
# 1280x1024 unless VORELAN_SCREEN_SIZE gives another (1024x768). Xvfb and
# Wine's processes on that prefix are stopped by process id at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "on_virtual_display: no Xvfb (scripts/install-deps)" >&2; exit 2; }

export VORELAN_WINEPREFIX="${VORELAN_WINEPREFIX:-$root/build-windows/wineprefix}-display"
screen="${VORELAN_SCREEN_SIZE:-1280x1024}"
wineserver="$(dpkg -L wine64 | grep -m 1 '/wineserver64$')"
xvfb_pid=""
cleanup() {
  WINEPREFIX="$VORELAN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# The first free display from 90.
for number in $(seq 90 110); do
  if [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; then continue; fi
  Xvfb ":$number" -screen 0 "${screen}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    export DISPLAY=":$number" VORELAN_WINE_DISPLAY=":$number"
    break
  fi
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "on_virtual_display: no virtual display could be started" >&2; exit 1; }

# No window manager runs on the virtual display: Wine draws the windows'
# frames and captions itself, so they can be seen and clicked.
for value in Managed Decorated; do
  "$root/scripts/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /t REG_SZ /d N /f \
    >/dev/null 2>&1
done

status=0
"$@" || status=$?
exit "$status"
