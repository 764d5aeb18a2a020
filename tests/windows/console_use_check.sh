#!/usr/bin/env bash
# The console uses of both programs under Wine, as a script runs them with
# its output in pipes: vorelan-server.exe (the GUI subsystem) keeps the
# output and exit status of vorelan-server-console.exe for --version,
# --help, a wrong option, --init and --maintenance; --service outside the
# service manager is refused; and a headless server of either, stopped by
# Ctrl+C (Wine turns SIGINT into it), saves and exits with status 0.
#
#   tests/windows/console_use_check.sh BUILD_DIR OUTDIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUTDIR" >&2; exit 2; }
# shellcheck source=tests/windows/check_lib.sh
. "$root/tests/windows/check_lib.sh"
take_dirs "$1" "$2"
version="$(sed -n 's/^project(vorelan_server VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"

say() { echo "console-use-check: $*"; }
failures=0
fail() {
  say "FAILED: $*"
  failures=$((failures + 1))
}

server_pid=""
cleanup() { stop_pid "$server_pid"; }
trap cleanup EXIT

# run NAME PROGRAM ARGUMENT...: in OUTDIR/NAME, its status in $status, its
# output in NAME.out and NAME.err.
run() {
  local name="$1"
  shift
  mkdir -p "$out/$name"
  status=0
  (cd "$out/$name" && "$root/scripts/wine-run" "$@" >"$out/$name.out" 2>"$out/$name.err") ||
    status=$?
}

# expect NAME STATUS STREAM TEXT: the run's status and a text it printed.
expect() {
  [ "$status" -eq "$2" ] || fail "$1 ended with status $status, not $2"
  tr -d '\r' <"$out/$1.$3" | grep -qF -- "$4" || fail "$1 did not print \"$4\" on std$3"
}

for program in vorelan-server vorelan-server-console; do
  exe="$build/$program.exe"
  run "$program-version" "$exe" --version
  expect "$program-version" 0 out "vorelan-server $version"
  run "$program-help" "$exe" --help
  expect "$program-help" 0 out "--install-service"
  run "$program-wrong" "$exe" --frob
  expect "$program-wrong" 2 err "unknown option '--frob'"
  run "$program-init" "$exe" --init
  expect "$program-init" 0 out "created ./Data/Articles.xml"
  [ -f "$out/$program-init/Data/Parametres.ini" ] || fail "$program --init made no settings"
  run "$program-init" "$exe" --maintenance check
  expect "$program-init" 0 out ""
  run "$program-service" "$exe" --service -C "C:\\"
  expect "$program-service" 1 err "only the Service Control Manager starts the service VorelanServer"

  # The server without windows, stopped by Ctrl+C.
  dir="$out/$program-headless"
  write_server_data "$dir"
  (cd "$dir" && VORELAN_WINE_EXEC=1 exec "$root/scripts/wine-run" "$exe" --headless \
    >"$dir.out" 2>"$dir.err") &
  server_pid=$!
  deadline=$((SECONDS + 120))
  until tr -d '\r' <"$dir.out" | grep -q "Server en ecoute"; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$server_pid" 2>/dev/null; then
      fail "$program --headless did not listen"
      break
    fi
    sleep 0.2
  done
  reply="$("$root/scripts/wine-run" "$build/vorelan-client.exe" --port "$port" UPDATEARTICLE \
    '3400930000001;EFFERALGAN 1G CPR;1.5;3;2;;' | tr -d '\r')" || true
  [ "$reply" = ok ] || fail "$program --headless answered the edit \"$reply\""
  kill -INT "$server_pid"
  status=0
  wait "$server_pid" || status=$?
  server_pid=""
  [ "$status" -eq 0 ] || fail "$program --headless ended with status $status after Ctrl+C"
  grep -q "EFFERALGAN 1G CPR" "$dir/Data/Articles.xml" || fail "$program --headless did not save"
  say "$program: --version, --help, a wrong option, --init, --maintenance, --service and Ctrl+C"
done
[ "$failures" -eq 0 ] || exit 1
say "both programs keep the console's output and exit status"
