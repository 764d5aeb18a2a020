#!/usr/bin/env bash
# The subsystem each program is built for: vorelan-server.exe the GUI one
# (started from the Start menu or Explorer it gets no console beside its
# windows), vorelan-server-console.exe the console one (a prompt waits for
# it and gets its output and exit status).
#
#   tests/windows/subsystems_check.sh OBJDUMP vorelan-server.exe vorelan-server-console.exe
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 OBJDUMP WINDOWED.exe CONSOLE.exe" >&2; exit 2; }
objdump="$1"
status=0
check() {
  local program="$1" expected="$2" subsystem
  subsystem="$("$objdump" -p "$program" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p')"
  if [ "$subsystem" = "$expected" ]; then
    echo "subsystems-check: $(basename "$program") is built for $subsystem"
  else
    echo "subsystems-check: FAILED: $(basename "$program") is built for \"$subsystem\", not $expected"
    status=1
  fi
}
check "$2" "(Windows GUI)"
check "$3" "(Windows CUI)"
exit "$status"
