#!/usr/bin/env bash
# Set-up, build, the suite's private database, then the suite itself: the
# main menu started the way the autostart launcher starts it, which starts
# the resident programs of its auto-start list. On a fresh installation the
# first user is made before (see scripts/suite-user.sh: ZRM_FIRST_USER,
# ZRM_FIRST_NAME and ZRM_FIRST_PASSWORD, or asked on the terminal).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
BUILD_DIR=$build bash "$top/scripts/build.sh"
bin=$build/bin
db=${ZRM_DB_DIR:-$top/var/db}
bash "$top/scripts/db.sh" start "$db" --ini-dir "$bin"
echo "suite: database ZRM_MIGRATION on the private server in $db"
echo "suite: stop it with: bash scripts/db.sh stop $db"
# With a display, the programs show their windows on it unless told otherwise.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZRM_PRESENTATION:-}" ]; then
  export ZRM_PRESENTATION=desktop
fi
bash "$top/scripts/suite-ini.sh" "$bin" "${ZRM_DATA_DIR:-$top/var/data}"
# The global structure server registers itself in the session; the core
# library starts it when a program first needs it.
( cd "$bin" && ZRM_PROGRAM_DIR=$bin ./ZRServ32 )
# Somebody must be able to sign on.
bash "$top/scripts/suite-user.sh" "$bin"
started=0
for launcher in ZRLH32 Frontdesk; do
  if [ -x "$bin/$launcher" ]; then
    arg=ZRM
    echo "suite: starting $launcher $arg from $bin"
    ( cd "$bin" && ZRM_PROGRAM_DIR=$bin setsid "./$launcher" "$arg" </dev/null >>"$db/suite.log" 2>&1 & )
    started=1
    break
  fi
done
if [ "$started" -eq 0 ]; then
  echo "suite: no main menu program is built yet; the database is all that runs"
fi
