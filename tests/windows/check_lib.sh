# shellcheck shell=bash
# What the checks of the Windows programs under Wine share, sourced by each
# after it has set root (the source tree) and defined fail MESSAGE (which
# ends the check or counts the failure).

# take_dirs BUILD_DIR OUTDIR: build and out, absolute; OUTDIR made and
# emptied.
take_dirs() {
  # shellcheck disable=SC2034  # read by the check that sources this
  build="$(cd "$1" && pwd)"
  mkdir -p "$2"
  out="$(cd "$2" && pwd)"
  rm -rf "${out:?}"/*
}

# wait_until SECONDS WHAT COMMAND...: until COMMAND succeeds, else fail.
wait_until() {
  local limit="$1" what="$2"
  local deadline=$((SECONDS + limit))
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what, not within $limit s"
    sleep 0.5
  done
}

# stop_pid PID: ends that process (started by the check) and reaps it; no
# PID, nothing.
stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# write_server_data DIR: DIR/Data with settings on a free port of
# 127.0.0.1 (in port) and a catalogue of one article.
write_server_data() {
  port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  mkdir -p "$1/Data"
  printf '[general]\r\nArticlesServerPort=%s\r\n' "$port" >"$1/Data/Parametres.ini"
  printf '<catalogue><articles><article code="3400930000001"><code>3400930000001</code></article></articles></catalogue>' \
    >"$1/Data/Articles.xml"
}
