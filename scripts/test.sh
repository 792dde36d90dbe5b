#!/usr/bin/env bash
# Set-up, build, a private database for the tests, then every test.
# Extra arguments go to ctest (for example -L unit, -R ini).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
BUILD_DIR=$build bash "$top/scripts/build.sh"
db=$build/testdb
bash "$top/scripts/db.sh" start "$db"
trap 'bash "$top/scripts/db.sh" stop "$db" >/dev/null 2>&1 || true' EXIT
export ZRM_TEST_DB_INI=$db/DATABASE.INI
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure "$@"
