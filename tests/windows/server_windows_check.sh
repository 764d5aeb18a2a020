#!/usr/bin/env bash
# The server's two windows under Wine on a virtual X display: starts
# server_windows_check.exe, checks that both windows lie whole inside the
# screen's work area, clicks each of its buttons with xdotool, checks that
# each click arrived (a disabled button's must not), and leaves screenshots
# of the screen in OUTDIR for a person to look at:
#   windows.png       both windows filled, the listing memo grown, the status
#                     line whole, the error box
#   after-clear.png   the error box acknowledged, the trace window brought
#                     forward by "Trace", the request log and the trace
#                     emptied by their "clear"
# Then it closes the main window, which ends the program.
#
#   tests/windows/server_windows_check.sh PROGRAM.exe OUTDIR
#
# The screen is 1280x1024, or VORELAN_SCREEN_SIZE (1366x768, 1024x768).
#
# Needs Xvfb, xdotool and ImageMagick's import (scripts/install-deps
# --windows); runs itself on a virtual display (on_virtual_display.sh) unless
# given one. Everything started is stopped by its process id.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM.exe OUTDIR" >&2; exit 2; }
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/*.png "$out/stop" "$out/program.log"

[ -n "${VORELAN_WINE_DISPLAY:-}" ] ||
  exec "$root/tests/windows/on_virtual_display.sh" "$0" "$@"
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "check: $tool is missing (scripts/install-deps --windows)" >&2; exit 2; }
done

say() { echo "windows-check: $*"; }
fail() { say "FAILED: $*"; [ -f "$out/program.log" ] && sed 's/^/  program: /' "$out/program.log"; exit 1; }
# shellcheck source=tests/windows/check_lib.sh
. "$root/tests/windows/check_lib.sh"

program_pid=""
cleanup() { stop_pid "$program_pid"; }
trap cleanup EXIT

(cd "$out" && exec "$root/scripts/wine-run" "$program" 120 >"$out/program.log" 2>&1) &
program_pid=$!

# What the program printed, without the CR that Windows puts before each LF.
said() { tr -d '\r' <"$out/program.log"; }

# wait_for LINE SECONDS: until the program has printed LINE.
wait_for() {
  local deadline=$((SECONDS + $2))
  until said | grep -qx "$1"; do
    [ $SECONDS -lt $deadline ] || fail "no \"$1\" within $2 s"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before \"$1\""
    sleep 0.2
  done
}

# The first start makes the Wine prefix, which takes a while.
wait_for "windows shown" 240
sleep 1

# inside NAME: the window's frame lies within the work area.
inside() {
  local l t r b al at ar ab
  read -r l t r b < <(said | sed -n "s/^window $1 //p" | head -n 1)
  read -r al at ar ab < <(said | sed -n "s/^work area //p" | head -n 1)
  [ -n "$l" ] && [ -n "$al" ] || fail "the program did not say where $1 is"
  if [ "$l" -lt "$al" ] || [ "$t" -lt "$at" ] || [ "$r" -gt "$ar" ] || [ "$b" -gt "$ab" ]; then
    fail "$1 at $l,$t-$r,$b runs past the work area $al,$at-$ar,$ab"
  fi
  say "$1 at $l,$t-$r,$b, inside the work area $al,$at-$ar,$ab"
}
inside Main
inside Trace

click() {
  local where
  where="$(said | sed -n "s/^button $1 \([0-9-]*\) \([0-9-]*\)\$/\1 \2/p" | head -n 1)"
  [ -n "$where" ] || fail "the program did not say where $1 is"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
  sleep 0.5
}

shot() {
  sleep 1
  import -window root "$out/$1"
  say "screenshot $out/$1"
}

click Button3
wait_for "clicked Button3" 10
click Button4
wait_for "clicked Button4" 10
click CheckBaseAndCorrige_Button
wait_for "confirmation asked" 10
wait_for "clicked CheckBaseAndCorrige_Button" 10
click LoadFromDB_Button
click Button1
wait_for "clicked Button1" 10
wait_for "error box shown" 10
shot windows.png
click ErrorBox.OK
wait_for "error box acknowledged" 10

click Button2
wait_for "clicked Button2" 10
# On a small screen the main window covers part of the trace window: "Trace"
# brings it forward.
click TraceButton
click Trace_Form.Button1
wait_for "clicked Trace_Form.Button1" 10
shot after-clear.png
click MainCloseBox
wait_for "main window closed" 10

if said | grep -qx "clicked LoadFromDB_Button"; then
  fail "the disabled \"Load From DB\" button took a click"
fi

wait_for "ended by closing" 30
wait "$program_pid" || fail "the program ended with status $?"
program_pid=""
say "every button answered its click; screenshots in $out"
