#!/usr/bin/env bash
# A private MariaDB server for the suite: its own data folder, socket and
# loopback port, the server settings the suite relies on, and an account of
# the suite's own.
#
#   scripts/db.sh start  DIR [--port N] [--ini-dir D]
#   scripts/db.sh stop   DIR
#   scripts/db.sh status DIR
#
# At first start it creates DIR/data, the database ZRM_MIGRATION and the
# account "zrm" (generated password), and writes DIR/DATABASE.INI (mode 0600);
# with --ini-dir it writes a copy of DATABASE.INI there too. DATABASE.INI
# names DIR as [Database] PrivateServer, so the main menu can start the
# server again when it finds it down. Every start
# applies the suite's schema (ZR32/schema: its tables, then the upgrade steps
# the database has not received) to ZRM_MIGRATION.
# Administration goes over the socket with the invoking user's own account.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|status DIR [--port N] [--ini-dir D]" >&2
  exit 2
fi
shift 2
port=""
ini_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --ini-dir) ini_dir=$2; shift 2 ;;
    *) echo "db.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
cnf=$dir/my.cnf
sock=$dir/mysqld.sock
# A Unix socket path must stay short; a deep folder gets its socket in a
# private folder of its own in /tmp (nobody else can put a socket or a link
# in its place), named in socket-dir for the later calls.
if [ ${#sock} -gt 100 ]; then
  sockdir=$(cat "$dir/socket-dir" 2>/dev/null || true)
  if [ "$cmd" = start ] && { [ -z "$sockdir" ] || [ -L "$sockdir" ] || [ ! -d "$sockdir" ] || [ ! -O "$sockdir" ] ||
     [ "$(stat -c %a "$sockdir")" != 700 ]; }; then
    sockdir=$(mktemp -d /tmp/zrmdb-XXXXXXXX)
    printf '%s\n' "$sockdir" >"$dir/socket-dir"
  fi
  if [ -n "$sockdir" ]; then sock=$sockdir/mysqld.sock; fi
fi
pidf=$dir/mysqld.pid
me=$(id -un)

find_bin() {
  for b in "$@"; do
    if command -v "$b" >/dev/null 2>&1; then command -v "$b"; return 0; fi
    for p in /usr/sbin /usr/bin /usr/local/sbin /usr/local/bin; do
      if [ -x "$p/$b" ]; then echo "$p/$b"; return 0; fi
    done
  done
  echo "db.sh: none of $* found (run scripts/setup.sh)" >&2
  exit 1
}

running() {
  [ -f "$pidf" ] && kill -0 "$(cat "$pidf")" 2>/dev/null
}

admin() {
  "$(find_bin mariadb mysql)" --no-defaults --socket="$sock" -u "$me" "$@"
}

# From a random place in the range: a port that a stopped server has just let
# go (and takes again when it starts) is not the first one the next server tries.
free_port() {
  local p k first=$((RANDOM % 93))
  for k in $(seq 0 92); do
    p=$((3307 + (first + k) % 93))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then echo "$p"; return 0; fi
  done
  echo "db.sh: no free port in 3307-3399" >&2
  exit 1
}

write_cnf() {
  cat >"$cnf" <<CNF
[mysqld]
datadir=$dir/data
socket=$sock
port=$port
bind-address=127.0.0.1
pid-file=$pidf
log-error=$dir/mysqld.err
skip-name-resolve
lower_case_table_names=1
sql_mode=NO_ENGINE_SUBSTITUTION
character-set-server=latin1
collation-server=latin1_swedish_ci
local_infile=1
secure_file_priv=$dir/files
tmpdir=$dir/tmp
max_connections=1000
innodb_buffer_pool_size=128M
innodb_log_file_size=16M
innodb_flush_log_at_trx_commit=2
innodb_lock_wait_timeout=10
CNF
}

write_ini() {
  local target=$1 pw=$2
  local tmp=$target.tmp.$$
  ( umask 077
    printf '[Database]\r\nDbType=MYSQL\r\nHost=127.0.0.1\r\nPrivateServer=%s\r\n\r\n[MYSQL]\r\nUserName=zrm\r\nPassword=%s\r\nDataBaseName=ZRM_MIGRATION\r\nLogLevel=1\r\nPortNo=%s\r\nTimeout=30000\r\n' \
      "$dir" "$pw" "$port" >"$tmp" )
  chmod 600 "$tmp"
  mv -f "$tmp" "$target"
}

# The suite's schema (ZR32/schema/README): the table files in name order at
# every start (they only create what is missing), then each upgrade step the
# database has not received yet, once, recorded in SCHEMA_UPGRADE in the same
# run of the client, so a failed step is neither recorded nor half-skipped.
apply_schema() {
  local f schema=$top/ZR32/schema name n have
  admin -e 'CREATE DATABASE IF NOT EXISTS ZRM_MIGRATION CHARACTER SET latin1'
  for f in "$schema"/*.sql; do
    [ -e "$f" ] || continue
    admin --default-character-set=latin1 ZRM_MIGRATION <"$f" || { echo "db.sh: schema file $f failed" >&2; exit 1; }
  done
  while IFS= read -r name; do
    f=$schema/upgrade/$name
    if ! [[ $name =~ ^([0-9]+)_[A-Za-z0-9_]+\.sql$ ]]; then
      echo "db.sh: upgrade step $name is not named NN_name.sql" >&2; exit 1
    fi
    n=$((10#${BASH_REMATCH[1]}))
    have=$(admin -N -B ZRM_MIGRATION -e "SELECT COUNT(*) FROM SCHEMA_UPGRADE WHERE iStep = $n")
    [ "$have" = "0" ] || continue
    { cat "$f"; printf '\nINSERT INTO SCHEMA_UPGRADE VALUES (%d, '"'"'%s'"'"', NOW());\n' "$n" "$name"; } |
      admin --default-character-set=latin1 ZRM_MIGRATION || { echo "db.sh: upgrade step $name failed" >&2; exit 1; }
    echo "db: upgrade step $name applied"
  done < <(cd "$schema/upgrade" 2>/dev/null && ls -1 -- *.sql 2>/dev/null | sort -n)
}

start() {
  if running; then
    port=$(cat "$dir/port")
    echo "db: already running on 127.0.0.1:$port (socket $sock)"
  else
    if [ -z "$port" ] && [ -f "$dir/port" ]; then
      port=$(cat "$dir/port")
      # Another server took the port while this one was stopped.
      if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then port=""; fi
    fi
    [ -n "$port" ] || port=$(free_port)
    echo "$port" >"$dir/port"
    mkdir -p "$dir/files" "$dir/tmp"
    chmod 700 "$dir"
    write_cnf
    local first=0
    if [ ! -d "$dir/data/mysql" ]; then
      first=1
      rm -rf "$dir/data"
      "$(find_bin mariadb-install-db mysql_install_db)" --defaults-file="$cnf" --user="$me" \
        --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 || {
        cat "$dir/install.log" >&2; exit 1; }
    fi
    # The port can be taken between the check and the server's bind: then
    # the server ends at once and another free port is tried.
    local tries=0 up=0 pid i
    while [ "$up" -eq 0 ]; do
      setsid "$(find_bin mariadbd mysqld)" --defaults-file="$cnf" --user="$me" </dev/null >>"$dir/mysqld.out" 2>&1 &
      pid=$!
      for i in $(seq 1 360); do
        if admin -e 'SELECT 1' >/dev/null 2>&1; then up=1; break; fi
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.5
      done
      if [ "$up" -eq 1 ]; then break; fi
      tries=$((tries + 1))
      if ! kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 5 ] && grep -q -i 'address already in use' "$dir/mysqld.err" 2>/dev/null; then
        port=$(free_port)
        echo "$port" >"$dir/port"
        write_cnf
        : >"$dir/mysqld.err"
        continue
      fi
      echo "db.sh: server did not come up; see $dir/mysqld.err" >&2
      tail -20 "$dir/mysqld.err" >&2 || true
      kill "$pid" 2>/dev/null || true
      exit 1
    done
    if [ "$first" -eq 1 ] || [ ! -f "$dir/password" ]; then
      local pw
      pw=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
      ( umask 077; printf '%s' "$pw" >"$dir/password" )
      # The suite's account: data and table rights on its own database and on
      # the test databases, no server administration, no file access.
      admin <<SQL
CREATE DATABASE IF NOT EXISTS ZRM_MIGRATION CHARACTER SET latin1;
CREATE USER IF NOT EXISTS 'zrm'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER IF NOT EXISTS 'zrm'@'localhost' IDENTIFIED BY '$pw';
ALTER USER 'zrm'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER 'zrm'@'localhost' IDENTIFIED BY '$pw';
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES, CREATE VIEW, SHOW VIEW ON \`ZRM_MIGRATION\`.* TO 'zrm'@'127.0.0.1', 'zrm'@'localhost';
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES, CREATE VIEW, SHOW VIEW ON \`zrmtest\\_%\`.* TO 'zrm'@'127.0.0.1', 'zrm'@'localhost';
FLUSH PRIVILEGES;
SQL
    fi
    echo "db: started on 127.0.0.1:$port (socket $sock, data $dir/data)"
  fi
  apply_schema
  write_ini "$dir/DATABASE.INI" "$(cat "$dir/password")"
  if [ -n "$ini_dir" ]; then
    mkdir -p "$ini_dir"
    write_ini "$ini_dir/DATABASE.INI" "$(cat "$dir/password")"
  fi
}

stop() {
  if running; then
    local pid
    pid=$(cat "$pidf")
    kill "$pid"
    local i
    for i in $(seq 1 120); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
    echo "db: stopped"
  else
    echo "db: not running"
  fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  status)
    if running; then echo "db: running on 127.0.0.1:$(cat "$dir/port") (socket $sock)"; else echo "db: not running"; exit 3; fi ;;
  *) echo "usage: $0 start|stop|status DIR" >&2; exit 2 ;;
esac
