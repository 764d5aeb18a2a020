#!/bin/sh
# The package's first-install decision on a table of data directories: each
# row makes a directory as an administrator may find it and names the steps a
# configure must take there. Usage: first_install_test.sh FIRST_INSTALL_SH
set -u
. "$1"

work="$(mktemp -d "${TMPDIR:-/tmp}/vorelan-first-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED SETUP: SETUP runs in a new directory holding the data
# directory "home"; EXPECTED lists the steps, space-separated.
check() {
  home="$work/$1/home"
  mkdir -p "$home"
  (cd "$home" && eval "$3")
  got="$(vorelan_first_install_steps "$home" | tr '\n' ' ' | sed 's/ $//')"
  if [ "$got" != "$2" ]; then
    echo "FAIL $1: expected '$2', got '$got'"
    failures=$((failures + 1))
  else
    echo "ok   $1: '$got'"
  fi
}

check first-install       "settings catalogue" ":"
check empty-data          "settings catalogue" "mkdir Data"
check purged-kept-backups "settings catalogue" "mkdir -p Data/Backups && touch Data/Backups/Articles-2026-12-01.xml"
check settings-only       "catalogue"          "mkdir Data && touch Data/Parametres.ini"
check settings-linked     "catalogue"          "mkdir Data && ln -s /etc/vorelan-server/Parametres.ini Data/Parametres.ini"
check catalogue-only      "settings"           "mkdir Data && touch Data/Articles.xml"
check both-there          ""                   "mkdir Data && touch Data/Parametres.ini Data/Articles.xml"
# A broken link is the operator's: never replaced, never written through.
check broken-links        ""                   "mkdir Data && ln -s missing Data/Parametres.ini && ln -s missing Data/Articles.xml"
# A directory where a file belongs is there, not missing: the server reports it.
check settings-is-folder  "catalogue"          "mkdir -p Data/Parametres.ini"

[ "$failures" -eq 0 ]
