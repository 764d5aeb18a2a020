#!/usr/bin/env bash
# vorelan-server.exe started again, as a user who clicks the Start-menu
# entry of a server already running would, under Wine on a virtual display:
#   - on the data folder of a first server with windows (its main window
#     minimised): that window comes back to the front, and nothing else
#     starts (the second one ends at once with status 0; one main window,
#     one server process);
#   - `vorelan-server-console.exe --stop` then stops the first one as
#     closing its window does: its edit in the catalogue, its status 0;
#   - on the data folder of a server without windows, on a data folder that
#     does not exist, one without Data\ and one without its catalogue: a
#     message box says so with the full path and what to do (no command-line
#     fix), and the program ends with status 1 once it is closed.
# Screenshots of the raised window and of each box are left in OUTDIR.
#
#   tests/windows/second_start_check.sh BUILD_DIR OUTDIR
#
# Runs itself on a virtual display (on_virtual_display.sh) unless given one.
# Everything started is stopped by its process id.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUTDIR" >&2; exit 2; }
[ -n "${VORELAN_WINE_DISPLAY:-}" ] ||
  exec "$root/tests/windows/on_virtual_display.sh" "$0" "$@"
# shellcheck source=tests/windows/check_lib.sh
. "$root/tests/windows/check_lib.sh"
take_dirs "$1" "$2"

say() { echo "second-start-check: $*"; }
fail() {
  say "FAILED: $*"
  for log in "$out"/*.log; do [ -f "$log" ] && sed "s|^|  $(basename "$log"): |" "$log"; done
  exit 1
}
wine() { "$root/scripts/wine-run" "$@"; }
probe() { wine "$build/tests/windows/window_probe.exe" "$@" | tr -d '\r'; }
shot() {
  import -window root "$out/$1"
  say "screenshot $out/$1"
}
# Z: is the root of the Linux files under Wine.
windows_path() { echo "Z:${1//\//\\}"; }

started=()
cleanup() {
  for pid in "${started[@]}"; do stop_pid "$pid"; done
}
trap cleanup EXIT

# start NAME ARGUMENT...: the server in the background, its output in NAME.log.
start() {
  local name="$1"
  shift
  VORELAN_WINE_EXEC=1 "$root/scripts/wine-run" "$@" >"$out/$name.log" 2>&1 &
  started+=("$!")
  last_pid=$!
}

data="$out/data"
write_server_data "$data"
data_windows="$(windows_path "$data")"

# --- a second start on a server with windows ---------------------------------
start first "$build/vorelan-server.exe" -C "$data_windows"
first_pid=$last_pid
one_main_window() { [ "$(probe count Vorelan)" = 1 ]; }
# The first start may make the Wine prefix, which takes a while.
wait_until 240 "main window of the first server" one_main_window
# Minimised, and another program's window in front.
probe minimize Vorelan
start front "$build/tests/windows/window_probe.exe" front 60
front_pid=$last_pid
probe_in_front() { [ "$(probe count Probe)" = 1 ] && [ "$(probe state Probe)" = "iconic=0 foreground=1" ]; }
wait_until 30 "window in front" probe_in_front
[ "$(probe state Vorelan)" = "iconic=1 foreground=0" ] || fail "the main window is not minimised"

status=0
VORELAN_WINE_TIMEOUT=60 wine "$build/vorelan-server.exe" -C "$data_windows" >"$out/second.log" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
grep -q "shows its main window" "$out/second.log" || fail "the second start did not say what it did"
sleep 1
state="$(probe state Vorelan)"
[ "$state" = "iconic=0 foreground=1" ] || fail "the first server's window is not in front: $state"
[ "$(probe count Vorelan)" = 1 ] || fail "another main window opened"
[ "$(probe processes vorelan-server.exe)" = 1 ] || fail "another server process runs"
shot raised.png
stop_pid "$front_pid"
say "the second start brought the first server's window forward and ended"

reply="$(wine "$build/vorelan-client.exe" --port "$port" UPDATEARTICLE \
  '3400930000001;EFFERALGAN 1G CPR;1.5;3;2;;' | tr -d '\r')"
[ "$reply" = ok ] || fail "the edit was answered \"$reply\""
wine "$build/vorelan-server-console.exe" --stop >"$out/stop.log" 2>&1 || fail "--stop ended with status $?"
grep -q "stopped 1 server" "$out/stop.log" || fail "--stop did not stop the server"
status=0
wait "$first_pid" || status=$?
started=()
wait "$front_pid" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "the first server ended with status $status"
grep -q "EFFERALGAN 1G CPR" "$data/Data/Articles.xml" || fail "the edit is not in the catalogue"
say "--stop stopped it with its final save and status 0"

# --- start-up failures in a box ----------------------------------------------
# check_box NAME TEXT...: a box titled vorelan-server holds each TEXT and no
# "--init"; closed, the program ends with status 1.
check_box() {
  local name="$1" pid="$2"
  shift 2
  box_shown() { [ "$(probe count vorelan-server)" = 1 ]; }
  wait_until 60 "box for $name" box_shown
  probe text vorelan-server >"$out/$name-box.txt"
  for text in "$@"; do
    grep -qF "$text" "$out/$name-box.txt" || fail "the $name box does not say \"$text\""
  done
  ! grep -q -- "--init" "$out/$name-box.txt" || fail "the $name box gives a command line"
  shot "$name-box.png"
  probe close vorelan-server
  local ended=0
  wait "$pid" || ended=$?
  started=()
  [ "$ended" -eq 1 ] || fail "the $name start ended with status $ended"
  say "the $name start showed its box and ended with status 1"
}

start headless "$build/vorelan-server-console.exe" -C "$data_windows" --headless
headless_pid=$last_pid
listening() { grep -q "Server en ecoute" "$out/headless.log"; }
wait_until 60 "headless server" listening
start refused "$build/vorelan-server.exe" -C "$data_windows"
check_box refused "$last_pid" "$data_windows\\Data" "without windows" "Services"
started=("$headless_pid")
kill -INT "$headless_pid"
wait "$headless_pid" || fail "the headless server ended with status $?"
started=()

start missing "$build/vorelan-server.exe" -C "$data_windows\\nowhere"
check_box missing "$last_pid" "$data_windows\\nowhere"

empty="$out/empty"
mkdir -p "$empty"
start no-data "$build/vorelan-server.exe" -C "$(windows_path "$empty")"
check_box no-data "$last_pid" "$(windows_path "$empty")\\Data" "setup"

rm "$data/Data/Articles.xml"
start no-catalogue "$build/vorelan-server.exe" -C "$data_windows"
check_box no-catalogue "$last_pid" "$data_windows\\Data\\Articles.xml" "is missing" \
  "$data_windows\\Data\\Backups"
say "every check passed; screenshots in $out"
