# shellcheck shell=bash
# step NAME COMMAND...: runs COMMAND, then prints "PREFIX: NAME took N s",
# the time in whole seconds (tenths with step_precise=1). Sourced by the
# scripts that time their steps; each sets, before its first step:
#   step_prefix   the script's name, which starts every line it prints
#   step_fd       where the line goes: 1 (the default) or 2
#   step_precise  1 for tenths of a second (the default: 0)
# A failing COMMAND ends a script run with set -e, as it would unwrapped.

step_now() { date +%s.%N; }
step_since() { awk -v a="$1" -v b="$(step_now)" 'BEGIN { printf "%.1f", b - a }'; }

step() {
  local name="$1" start took
  shift
  if [ "${step_precise:-0}" = 1 ]; then start="$(step_now)"; else start=$SECONDS; fi
  "$@"
  if [ "${step_precise:-0}" = 1 ]; then took="$(step_since "$start")"; else took=$((SECONDS - start)); fi
  echo "${step_prefix:?set by the script that sources this}: $name took $took s" >&"${step_fd:-1}"
}
