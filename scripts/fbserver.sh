#!/usr/bin/env bash
# Starts or stops a Firebird server on loopback (127.0.0.1:3050) for the tests,
# by its own PID, with the SYSDBA password taken from ZYL_SYSDBA_PASSWORD.
#   fbserver.sh start|stop|status
# Database files of the server live in $ZYL_FBSERVER_DIR (owned by firebird).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/settings.sh"
run_dir=/run/zyl-fbserver
pidfile="$run_dir/firebird.pid"
: "${ZYL_FBSERVER_DIR:=/tmp/zyl-fbserver-db}"
security=/var/lib/firebird/3.0/system/security3.fdb

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

case "${1:-}" in
  start)
    if running; then echo "firebird server already running (pid $(cat "$pidfile"))"; exit 0; fi
    mkdir -p "$run_dir" "$run_dir/lock" "$ZYL_FBSERVER_DIR"
    chown firebird:firebird "$run_dir" "$run_dir/lock" "$ZYL_FBSERVER_DIR"
    chmod 0777 "$ZYL_FBSERVER_DIR"
    if listening; then
      # A server started otherwise (the system's service) will do when it
      # takes our SYSDBA password; it is left running by "stop".
      if fbsvcmgr localhost:service_mgr -user SYSDBA -password "$ZYL_SYSDBA_PASSWORD" \
           -info_server_version >/dev/null 2>&1; then
        echo "using the firebird server already listening on 3050"
        exit 0
      fi
      echo "port 3050 is taken by another process that does not take the SYSDBA password" >&2
      exit 1
    fi
    # Set the SYSDBA password through the embedded engine while no server has
    # the security database open.
    echo "create or alter user SYSDBA password '$ZYL_SYSDBA_PASSWORD' using plugin Srp; commit;" \
      | FIREBIRD_LOCK="$run_dir/lock" isql-fb -q -user SYSDBA "$security" >/dev/null
    chown firebird:firebird "$security"
    FIREBIRD_LOCK="$run_dir/lock" setpriv --reuid=firebird --regid=firebird --init-groups \
      /usr/sbin/firebird >"$run_dir/server.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
      listening && { echo "firebird server started (pid $(cat "$pidfile"))"; exit 0; }
      sleep 0.1
    done
    echo "firebird server did not start; see $run_dir/server.log" >&2
    exit 1
    ;;
  stop)
    if running; then
      pid="$(cat "$pidfile")"
      kill -TERM "$pid"
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
      echo "firebird server stopped"
    fi
    rm -f "$pidfile"
    ;;
  status)
    if running; then echo "running (pid $(cat "$pidfile"))"; else echo "stopped"; exit 1; fi
    ;;
  *)
    echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
