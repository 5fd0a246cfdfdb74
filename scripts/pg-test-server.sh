#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, in a fresh folder under /tmp, reached
# over its Unix socket and over TLS on 127.0.0.1:
#
#   scripts/pg-test-server.sh start ENVFILE   new folder, new cluster, server running
#   scripts/pg-test-server.sh stop ENVFILE    server stopped, folder and ENVFILE gone
#   scripts/pg-test-server.sh down ENVFILE    server stopped, folder kept
#   scripts/pg-test-server.sh up ENVFILE      the kept folder's server running again,
#                                             on the same port and socket
#
# start writes ENVFILE, KEY=VALUE lines that say where the server is:
#   ROWDESK_PG_DIR            the folder (data/, sock/, server.crt, pw, server.log)
#   ROWDESK_PG_SOCKET         the folder of the Unix socket
#   ROWDESK_PG_PORT           the TCP port on 127.0.0.1 (TLS only)
#   ROWDESK_PG_CERT           the server's self-signed certificate (CN=localhost)
#   ROWDESK_PG_PASSWORD_FILE  the password of role rowdesk_pw (scram-sha-256)
#   ROWDESK_PG_BIN            the server's programs
#   ROWDESK_PG_AS             the user the server runs as (nobody when started
#                             by root, who may not run it), else empty
# Roles: postgres (superuser, trusted), rowdesk_pw (password always asked),
# rowdesk_reader (trusted); TCP without TLS is refused.
#
# start first stops a server an earlier ENVFILE of the same name still names.
# stop never fails: a server already stopped, a folder already gone or an
# ENVFILE that is missing or empty is nothing to do. ROWDESK_PG_BIN in the
# environment picks another PostgreSQL's programs.
set -euo pipefail

usage() {
  echo "usage: scripts/pg-test-server.sh start|stop|down|up ENVFILE" >&2
  exit 2
}
[ $# -eq 2 ] || usage
command="$1"
envfile="$2"

# The server's programs: PostgreSQL 15's, else the newest installed.
# (pg_config --bindir names the client's folder on Debian, not the server's.)
find_bin() {
  if [ -n "${ROWDESK_PG_BIN:-}" ]; then
    echo "$ROWDESK_PG_BIN"
  elif [ -x /usr/lib/postgresql/15/bin/postgres ]; then
    echo /usr/lib/postgresql/15/bin
  else
    local newest
    newest="$(find /usr/lib/postgresql -mindepth 3 -maxdepth 3 -path '*/bin/postgres' 2>/dev/null |
      sort -V | tail -n 1)"
    [ -n "$newest" ] || {
      echo "pg-test-server.sh: no PostgreSQL server under /usr/lib/postgresql" >&2
      exit 1
    }
    dirname "$newest"
  fi
}

# Runs a command as the server's user ($as: empty for this user), in the
# server's folder ($dir), which that user can enter.
as_server() {
  if [ -n "$as" ]; then
    (cd "$dir" && setpriv --reuid="$as" --regid=nogroup --clear-groups env HOME="$dir" "$@")
  else
    (cd "$dir" && env HOME="$dir" "$@")
  fi
}

# Reads ENVFILE into dir, bin and as; dir is empty when ENVFILE names no
# folder of this script's making.
read_envfile() {
  dir=""
  bin=""
  as=""
  [ -f "$envfile" ] || return 0
  local key value
  while IFS='=' read -r key value; do
    case "$key" in
      ROWDESK_PG_DIR) dir="$value" ;;
      ROWDESK_PG_BIN) bin="$value" ;;
      ROWDESK_PG_AS) as="$value" ;;
    esac
  done <"$envfile"
  # Only a folder that start made is ever removed.
  case "$dir" in
    /tmp/rowdesk-pg.??????) ;;
    *) dir="" ;;
  esac
  [ -d "$dir" ] || dir=""
  [ -n "$bin" ] || bin="$(find_bin 2>/dev/null)" || bin=""
}

# Whether the server of $dir runs.
server_running() {
  [ -n "$dir" ] && [ -n "$bin" ] && [ -f "$dir/data/postmaster.pid" ] &&
    as_server "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1
}

# Stops the server of $dir if it runs; never fails.
stop_server() {
  server_running || return 0
  as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
}

# Starts the server of $dir; on failure shows the end of its log.
start_server() {
  if ! as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
    echo "pg-test-server.sh: the server in $dir did not start; its log ends:" >&2
    tail -n 20 "$dir/server.log" >&2 || true
    return 1
  fi
}

# Whether something already listens on 127.0.0.1:$1.
port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

do_stop() {
  read_envfile
  stop_server
  if [ -n "$dir" ]; then
    rm -rf -- "$dir" || echo "pg-test-server.sh: could not remove all of $dir" >&2
  fi
  rm -f -- "$envfile" || true
}

do_start() {
  do_stop
  bin="$(find_bin)"
  as=""
  if [ "$(id -u)" -eq 0 ]; then as=nobody; fi

  dir="$(mktemp -d /tmp/rowdesk-pg.XXXXXX)"
  chmod 755 "$dir"
  # Whatever fails from here on (set -e ends the script) leaves no server
  # and no folder behind.
  trap 'stop_server; rm -rf -- "$dir"' EXIT
  mkdir -m 700 "$dir/data"
  mkdir -m 755 "$dir/sock"
  touch "$dir/server.log"

  # The certificate names localhost and 127.0.0.1, so that verify-full holds.
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$dir/server.key" -out "$dir/server.crt" 2>/dev/null
  chmod 600 "$dir/server.key"
  chmod 644 "$dir/server.crt"
  openssl rand -hex 12 >"$dir/pw"
  chmod 644 "$dir/pw"
  if [ -n "$as" ]; then
    chown "$as:nogroup" "$dir/data" "$dir/sock" "$dir/server.log" "$dir/server.key"
  fi

  local locale=C
  if locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then locale=C.UTF-8; fi
  as_server "$bin/initdb" -D "$dir/data" -U postgres -A trust --no-sync -E UTF8 \
    --locale="$locale" >"$dir/initdb.log" 2>&1 || {
    echo "pg-test-server.sh: initdb failed:" >&2
    cat "$dir/initdb.log" >&2
    false
  }

  local conf="$dir/data/postgresql.conf"
  cat >>"$conf" <<EOF

# The tests' server (scripts/pg-test-server.sh)
listen_addresses='127.0.0.1'
port=0
unix_socket_directories='$dir/sock'
fsync=off
synchronous_commit=off
full_page_writes=off
max_connections=100
ssl=on
ssl_cert_file='$dir/server.crt'
ssl_key_file='$dir/server.key'
password_encryption=scram-sha-256
timezone='UTC'
EOF
  cat >"$dir/data/pg_hba.conf" <<'EOF'
local all rowdesk_pw scram-sha-256
local all all trust
hostssl all rowdesk_pw 127.0.0.1/32 scram-sha-256
hostssl all all 127.0.0.1/32 trust
hostnossl all all 127.0.0.1/32 reject
EOF

  # A free port: one nothing listens on, and that the server can bind (another
  # program may take it in between: then the next).
  local port="" _
  for _ in $(seq 1 20); do
    local candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 40001))
    port_taken "$candidate" && continue
    sed -i "s/^port=.*/port=$candidate/" "$conf"
    if start_server 2>"$dir/start.err"; then
      port="$candidate"
      break
    fi
    grep -q "could not bind\|could not create any TCP/IP sockets" "$dir/server.log" || {
      cat "$dir/start.err" >&2
      false
    }
    : >"$dir/server.log"
  done
  [ -n "$port" ] || {
    echo "pg-test-server.sh: no free port found for the server" >&2
    false
  }

  # The password goes through standard input, never a command line.
  printf "CREATE ROLE rowdesk_pw LOGIN PASSWORD '%s';\nCREATE ROLE rowdesk_reader LOGIN;\n" \
    "$(cat "$dir/pw")" |
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U postgres -d postgres >/dev/null

  local tmp="$envfile.tmp.$$"
  cat >"$tmp" <<EOF
ROWDESK_PG_DIR=$dir
ROWDESK_PG_SOCKET=$dir/sock
ROWDESK_PG_PORT=$port
ROWDESK_PG_CERT=$dir/server.crt
ROWDESK_PG_PASSWORD_FILE=$dir/pw
ROWDESK_PG_BIN=$bin
ROWDESK_PG_AS=$as
EOF
  mv -f -- "$tmp" "$envfile"
  trap - EXIT
}

case "$command" in
  start) do_start ;;
  stop) do_stop ;;
  down)
    read_envfile
    [ -n "$dir" ] || {
      echo "pg-test-server.sh: $envfile names no server folder" >&2
      exit 1
    }
    stop_server
    ;;
  up)
    read_envfile
    [ -n "$dir" ] || {
      echo "pg-test-server.sh: $envfile names no server folder" >&2
      exit 1
    }
    server_running || start_server
    ;;
  *) usage ;;
esac
