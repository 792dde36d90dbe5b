#!/usr/bin/env bash
# The first user of a fresh installation. When the user table BRUGER holds
# no user, nobody can sign on to the main menu: this makes one, with every
# right, from ZRM_FIRST_USER, ZRM_FIRST_NAME and ZRM_FIRST_PASSWORD when they
# are set (unattended set-ups), else by asking on the terminal. Without
# either it says how to make one and goes on. A table with users is left
# alone.
#
#   scripts/suite-user.sh PROGRAM_DIR
set -euo pipefail
bin=$(cd "${1:?program folder}" && pwd)
tool=$bin/FirstUser
if [ ! -x "$tool" ]; then
  echo "suite: $tool is not built; no first user can be made" >&2
  exit 0
fi
first_user() { ( cd "$bin" && ZRM_PROGRAM_DIR=$bin "$tool" "$@" ); }

st=0
first_user --check || st=$?
case $st in
  0) ;;
  3) exit 0 ;;
  *) echo "suite: the user table BRUGER cannot be read; no first user made" >&2; exit 1 ;;
esac

# store INITIALS NAME PASSWORD: the tool's exit code (the password goes on
# its standard input, never on a command line).
store() {
  local rc=0
  printf '%s\n%s\n%s\n' "$1" "$2" "$3" | first_user || rc=$?
  return $rc
}

if [ -n "${ZRM_FIRST_USER:-}${ZRM_FIRST_NAME:-}${ZRM_FIRST_PASSWORD:-}" ]; then
  for v in ZRM_FIRST_USER ZRM_FIRST_NAME ZRM_FIRST_PASSWORD; do
    if [ -z "${!v:-}" ]; then
      echo "suite: $v is not set; set ZRM_FIRST_USER, ZRM_FIRST_NAME and ZRM_FIRST_PASSWORD together" >&2
      exit 1
    fi
  done
  if store "$ZRM_FIRST_USER" "$ZRM_FIRST_NAME" "$ZRM_FIRST_PASSWORD"; then
    echo "suite: first user $ZRM_FIRST_USER made, with every right"
    exit 0
  fi
  echo "suite: the first user was not made" >&2
  exit 1
fi

if [ ! -t 0 ]; then
  cat >&2 <<MSG
suite: the user table holds no user, so nobody can sign on to the main menu.
suite: make the first user from a terminal with
suite:     bash scripts/suite-user.sh $bin
suite: or unattended with ZRM_FIRST_USER (initials, up to 8 characters),
suite: ZRM_FIRST_NAME (up to 20) and ZRM_FIRST_PASSWORD (3 to 6, no blanks) set.
MSG
  exit 0
fi

echo "suite: the user table holds no user. Make the first user, who gets every right:"
for try in 1 2 3; do
  read -r -p "  initials (up to 8 characters): " initials
  read -r -p "  name (up to 20 characters): " name
  read -r -s -p "  password (3 to 6 characters, no blanks): " password; echo
  read -r -s -p "  password again: " again; echo
  if [ "$password" != "$again" ]; then
    echo "suite: the two passwords differ" >&2
    continue
  fi
  rc=0
  store "$initials" "$name" "$password" || rc=$?
  password= again=
  case $rc in
    0) echo "suite: first user $initials made, with every right"; exit 0 ;;
    1) ;;
    3) exit 0 ;;
    *) echo "suite: the first user was not made" >&2; exit 1 ;;
  esac
done
echo "suite: no first user made; run bash scripts/suite-user.sh $bin to make one" >&2
exit 0
