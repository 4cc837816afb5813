#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests:
#   pg-cluster.sh start <dir>   starts one and prints its connection string
#                               (also kept in <dir>/conninfo)
#   pg-cluster.sh stop <dir>    stops it at once and removes it with <dir>
#   pg-cluster.sh halt <dir>    stops the server at once (as a power cut would
#                               stop it) and keeps the cluster
#   pg-cluster.sh resume <dir>  starts a halted cluster again, on the same socket
# The cluster lives in a temporary folder of its own, reached only through a Unix
# socket in that folder (no TCP). The server never runs as root: as root it runs as
# `nobody` (or a user made for it when there is none).
# Exit code 77 when the server binaries are not installed (the tests skip).
set -euo pipefail

usage() { echo "uso: $0 start|stop <carpeta>" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
state=$2

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
done

server_user=""
as_server() {
  if [ -n "$server_user" ]; then runuser -u "$server_user" -- "$@"; else "$@"; fi
}

# Only the script's own files go, and the folder when nothing else is in it.
forget_state() {
  rm -f "$state/cluster" "$state/user" "$state/conninfo"
  rmdir "$state" 2>/dev/null || true
}

stop_cluster() {
  [ -f "$state/cluster" ] || { forget_state; return 0; }
  local cluster
  cluster=$(cat "$state/cluster")
  [ -f "$state/user" ] && server_user=$(cat "$state/user")
  if [ -n "$bindir" ] && [ -f "$cluster/data/postmaster.pid" ]; then
    (cd "$cluster" && as_server "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1) || true
  fi
  # Only a folder this script made is removed.
  case "$cluster" in
    */talomir-pg.*) rm -rf "$cluster" ;;
  esac
  forget_state
}

# The server of the cluster up, on its socket and port; false when it did not start.
start_server() {
  local cluster=$1 port=$2
  as_server "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$cluster' -p $port -c fsync=off" \
    start >/dev/null || return 1
  # Accepting connections, not only started.
  for _ in $(seq 1 100); do
    if "$bindir/pg_isready" -q -h "$cluster" -p "$port"; then return 0; fi
    sleep 0.1
  done
  "$bindir/pg_isready" -q -h "$cluster" -p "$port"
}

case "$action" in
  halt)
    [ -f "$state/cluster" ] && [ -n "$bindir" ] || { echo "no hay un servidor de prueba en $state" >&2; exit 1; }
    cluster=$(cat "$state/cluster")
    [ -f "$state/user" ] && server_user=$(cat "$state/user")
    cd "$cluster"
    as_server "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null
    ;;
  resume)
    [ -f "$state/cluster" ] && [ -f "$state/conninfo" ] && [ -n "$bindir" ] ||
      { echo "no hay un servidor de prueba en $state" >&2; exit 1; }
    cluster=$(cat "$state/cluster")
    [ -f "$state/user" ] && server_user=$(cat "$state/user")
    port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' "$state/conninfo")
    cd "$cluster"
    start_server "$cluster" "$port" || { tail -n 30 "$cluster/server.log" >&2; exit 1; }
    ;;
  stop)
    stop_cluster
    ;;
  start)
    if [ -z "$bindir" ]; then
      echo "SKIP: no están instalados los programas del servidor PostgreSQL (/usr/lib/postgresql/<versión>/bin); ./scripts/install-deps.sh los instala" >&2
      exit 77
    fi
    # What an interrupted run left behind goes first.
    stop_cluster
    if [ "$(id -u)" -eq 0 ]; then
      if id -u nobody >/dev/null 2>&1; then
        server_user=nobody
      else
        id -u talomir-pg >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin talomir-pg
        server_user=talomir-pg
      fi
    fi
    mkdir -p "$state"
    # A short path under the system's temporary folder: a socket's path has a
    # limit of about a hundred bytes, and the server user must reach it.
    cluster=$(mktemp -d /tmp/talomir-pg.XXXXXX)
    echo "$cluster" >"$state/cluster"
    if [ -n "$server_user" ]; then
      echo "$server_user" >"$state/user"
      chown "$server_user" "$cluster"
    fi
    # fsync off: a test cluster need not survive the machine's crash, only the
    # server's own stop, which the system's cache outlives.
    # The socket is the only way in and the folder is ours, so any number names it;
    # a random one keeps two clusters' sockets apart should they share a folder.
    port=$((20000 + RANDOM % 40000))
    cd "$cluster"
    log="$cluster/server.log"
    if ! as_server "$bindir/initdb" -D "$cluster/data" -U talomir --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$cluster/initdb.log" 2>&1; then
      cat "$cluster/initdb.log" >&2
      stop_cluster
      exit 1
    fi
    if ! start_server "$cluster" "$port"; then
      cat "$log" >&2 || true
      stop_cluster
      exit 1
    fi
    conninfo="host=$cluster port=$port user=talomir dbname=postgres"
    echo "$conninfo" >"$state/conninfo"
    echo "$conninfo"
    ;;
  *)
    usage
    ;;
esac
