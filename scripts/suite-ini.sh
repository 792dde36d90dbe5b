#!/usr/bin/env bash
# The settings a fresh installation needs before setup has run: a TESK.INI
# in the program folder with the installation and data folders, the
# language list and the first-start marks. An existing TESK.INI is kept;
# only keys it lacks are added.
#
#   scripts/suite-ini.sh PROGRAM_DIR DATA_DIR
set -euo pipefail
bin=${1:?program folder}
data=${2:?data folder}
mkdir -p "$bin" "$data"
bin=$(cd "$bin" && pwd)
data=$(cd "$data" && pwd)
ini=$bin/TESK.INI
[ -f "$ini" ] || : >"$ini"

# has SECTION KEY: whether the key is set in the section (sections and keys without case).
has() {
  awk -v s="$1" -v k="$2" '
    BEGIN { s = tolower(s); k = tolower(k) }
    /^\[/ { sec = tolower($0); gsub(/[\[\]\r ]/, "", sec); next }
    sec == s { split($0, a, "="); key = tolower(a[1]); gsub(/[ \r]/, "", key); if (key == k) f = 1 }
    END { exit f ? 0 : 1 }' "$ini"
}

# put SECTION KEY VALUE: appends the key under its section when it is missing.
put() {
  has "$1" "$2" && return 0
  local tmp=$ini.tmp.$$
  awk -v s="$1" -v line="$2=$3" '
    BEGIN { ls = tolower(s) }
    /^\[/ { sec = tolower($0); gsub(/[\[\]\r ]/, "", sec); if (insec && !done) { print line "\r"; done = 1 } insec = (sec == ls) }
    { print }
    END { if (!done) { if (!insec) print "[" s "]\r"; print line "\r" } }' "$ini" >"$tmp"
  mv -f "$tmp" "$ini"
}

put Install DefaultDir "$bin"
put Install DATADir "$data/"
# The gateways' files (password, log set-up and master control backups) go
# to the data folder.
put Install ZRADir "$data/"
# The folders of exports and picture archives, the plant pictures' bitmaps,
# their symbols and the application pictures.
for d in export pictures symbols applpic; do mkdir -p "$data/$d"; done
put Install EXPDir "$data/export/"
put Install ZRPictureDir "$data/pictures/"
put Install ZRSymbolDir "$data/symbols/"
put Install ZRApplPicDir "$data/applpic/"
# The alarm view and the alarm routing schedule are installed under their
# 32-bit names.
put TaskList ALVIEW ALVIEW32.EXE
put TaskList ALROUTE ALROUTE32.EXE
put Language Lan00 "English,English"
put Language CurrentLanguage English
put Systeminfo ZRServerMode 0
put Systeminfo Change 1
# No printer is set up here: the log-on and log-off events are not printed.
put Systeminfo PrintLogonLogoff 0
put PPC iZRMSetup 0
# The screen saver as its settings dialog leaves it by default: after ten
# idle minutes while nobody is signed on.
put ScreenSave Time 600
put ScreenSave Aktiv LOGOFF
put ScreenSave NotActiv NONE
put ScreenSave UsePassword 0
put ScreenSave Change 1
# The system managers' alarm pushes: the listener takes the address given
# here ("*" every address of the host); left empty it listens on the host's
# first address that is not a loopback address. Pushes are taken from the
# units of the unit table and from the addresses and networks listed as
# allowed (for example "192.168.10.0/24, 10.1.2.3": units behind address
# translation or with a second interface); any other sender gets no receipt
# and is named in a system alarm.
put UnitLink AlarmListenAddress ""
put UnitLink AlarmAllowedPeers ""

# The auto-start lists: the main menu starts these resident programs one
# after another when it starts, minimised ([load]); nothing is started
# normally ([run]). The SMS driver stands before the alarm receiver: the
# receiver looks for it once, when its router window is made, and a driver
# started later is never found. A list the file holds already is kept as it
# stands, since its entries go together.
# has_list SECTION COUNTKEY: whether the section holds a count or any entry.
has_list() {
  has "$1" "$2" && return 0
  awk -v s="$1" '
    BEGIN { s = tolower(s) }
    /^\[/ { sec = tolower($0); gsub(/[\[\]\r ]/, "", sec); next }
    sec == s && tolower($0) ~ /^[ \t]*prog[0-9]+[ \t]*=/ { f = 1 }
    END { exit f ? 0 : 1 }' "$ini"
}
residents=(ZRCD32 Ipdrv2_32 Phonelink Alrecv32 Taskrun32 ZR2LOGC)
if ! has_list load AntLoads; then
  n=0
  for p in "${residents[@]}"; do
    n=$((n + 1))
    put load "Prog$n" "$p,ALL,0"
  done
  put load AntLoads "$n"
fi
has_list run AntRuns || put run AntRuns 0
