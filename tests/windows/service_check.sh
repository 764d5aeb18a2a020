#!/usr/bin/env bash
# The Windows service under Wine's service manager, as an administrator
# uses it: registered with --install-service, started with `net start`, it
# answers the probe and an edit over UDP; `net stop` ends it with its final
# save (the edit in the catalogue) and exit code 0, its log dated line by
# line; a headless server on the same data is refused while it runs;
# `--stop` ends it the same way; Wine's next start (a boot) starts it by
# itself; --uninstall-service stops it, saved, and removes it.
#
#   tests/windows/service_check.sh BUILD_DIR OUTDIR
#
# Wine runs in a prefix of its own (the usual one, VORELAN_WINEPREFIX or
# build-windows/wineprefix, with "-service" after its name): a service that
# starts with Wine must not start in the other tests' prefix. Everything
# started is stopped by its process id, then that prefix's Wine server.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUTDIR" >&2; exit 2; }
# shellcheck source=tests/windows/check_lib.sh
. "$root/tests/windows/check_lib.sh"
take_dirs "$1" "$2"
export VORELAN_WINEPREFIX="${VORELAN_WINEPREFIX:-$root/build-windows/wineprefix}-service"
wineserver="$(dpkg -L wine64 | grep -m 1 '/wineserver64$')"

say() { echo "service-check: $*"; }
fail() {
  say "FAILED: $*"
  for log in "$out"/*.log "$out"/data/service.log; do
    [ -f "$log" ] && sed "s|^|  $(basename "$log"): |" "$log"
  done
  exit 1
}
wine() { "$root/scripts/wine-run" "$@"; }
server() { wine "$build/vorelan-server-console.exe" "$@"; }
client() { wine "$build/vorelan-client.exe" --port "$port" "$@" | tr -d '\r'; }
state() { wine sc query VorelanServer | tr -d '\r' | sed -n "s/^ *$1 *: *\([0-9]*\).*/\1/p"; }

keeper_pid=""
cleanup() {
  server --uninstall-service >/dev/null 2>&1 || true
  stop_pid "$keeper_pid"
  WINEPREFIX="$VORELAN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

running() { [ "$(state STATE)" = 4 ]; }
stopped() { [ "$(state STATE)" = 1 ]; }
answers() { [ "$(client --timeout 1 test 2>/dev/null)" = ok ]; }

data="$out/data"
write_server_data "$data"
data_windows="Z:${data//\//\\}"

# Wine ends the services once no program of its own runs: one runs
# throughout (the first run may make the prefix).
VORELAN_WINE_EXEC=1 "$root/scripts/wine-run" "$build/tests/windows/window_probe.exe" sleep 900 &
keeper_pid=$!

server --install-service -C "$data_windows" >"$out/install.log" 2>&1 ||
  fail "--install-service ended with status $?"
grep -q "is installed" "$out/install.log" || fail "--install-service did not say it installed it"
stopped || fail "the service is not there, stopped, after its installation"

# --- net start, the probe, an edit, net stop -----------------------------------
wine net start VorelanServer >"$out/start.log" 2>&1 || fail "net start ended with status $?"
running || fail "the service is not running after net start"
wait_until 30 "the service answering the probe" answers
[ "$(client UPDATEARTICLE '3400930000001;EFFERALGAN 1G CPR;1.5;3;2;;')" = ok ] ||
  fail "the service refused the edit"
status=0
server --headless -C "$data_windows" >"$out/second.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a second server on the service's data ended with status $status"
grep -q "already working on" "$out/second.log" || fail "the second server did not say why"
wine net stop VorelanServer >"$out/stop.log" 2>&1 || fail "net stop ended with status $?"
wait_until 60 "the service stopped" stopped
[ "$(state WIN32_EXIT_CODE)" = 0 ] || fail "the service stopped with exit code $(state WIN32_EXIT_CODE)"
grep -q "EFFERALGAN 1G CPR" "$data/Data/Articles.xml" || fail "the edit is not in the catalogue"
log_line() {
  grep -qE "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} $1" "$data/service.log" ||
    fail "the service's log has no line \"$1\""
}
log_line "info: the service VorelanServer starts"
log_line "info: vorelan-server: listening on 0.0.0.0:$port"
log_line "info: the service VorelanServer stops with status 0"
say "net start, the probe and an edit answered, net stop saved it with exit code 0"

# --- --stop, as an installer stops it ------------------------------------------
wine net start VorelanServer >>"$out/start.log" 2>&1 || fail "net start ended with status $?"
wait_until 30 "the service answering the probe" answers
[ "$(client UPDATEARTICLE '3400930000001;DOLIPRANE 500MG;1.5;3;2;;')" = ok ] ||
  fail "the service refused the edit"
server --stop >"$out/stop-request.log" 2>&1 || fail "--stop ended with status $?"
grep -q "stopped 1 server" "$out/stop-request.log" || fail "--stop did not stop the service"
wait_until 30 "the service stopped" stopped
[ "$(state WIN32_EXIT_CODE)" = 0 ] || fail "--stop left exit code $(state WIN32_EXIT_CODE)"
grep -q "DOLIPRANE 500MG" "$data/Data/Articles.xml" || fail "the edit before --stop is not saved"
say "--stop ended the service with its final save and exit code 0"

# --- the start with the system ---------------------------------------------------
stop_pid "$keeper_pid"
WINEPREFIX="$VORELAN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true
WINEPREFIX="$VORELAN_WINEPREFIX" "$wineserver" -w 2>/dev/null || true
VORELAN_WINE_EXEC=1 "$root/scripts/wine-run" "$build/tests/windows/window_probe.exe" sleep 900 &
keeper_pid=$!
wait_until 60 "the service started with Wine" answers
running || fail "the service answers but is not running"
say "Wine's start started the service by itself"

# --- the removal ------------------------------------------------------------------
[ "$(client UPDATEARTICLE '3400930000001;EFFERALGAN 500MG;1.5;3;2;;')" = ok ] ||
  fail "the service refused the edit"
server --uninstall-service >"$out/uninstall.log" 2>&1 || fail "--uninstall-service ended with status $?"
grep -q "stopped and removed" "$out/uninstall.log" || fail "--uninstall-service did not say it removed it"
grep -q "EFFERALGAN 500MG" "$data/Data/Articles.xml" || fail "the edit before the removal is not saved"
! wine sc query VorelanServer >/dev/null 2>&1 || fail "the service is still registered"
say "--uninstall-service stopped it, saved, and removed it"
