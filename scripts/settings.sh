# Settings shared by the project's scripts. Each can be overridden from the environment.
# SYSDBA password of the loopback test server and the default password of the connections.
: "${ZYL_SYSDBA_PASSWORD:=orchidbay}"
export ZYL_SYSDBA_PASSWORD
# The embedded engine's lock directory: a user who may not write the shared
# one gets a directory of its own (as the programs themselves do).
if [ -z "${FIREBIRD_LOCK:-}" ] && [ -d /tmp/firebird ] && [ ! -w /tmp/firebird ]; then
  export FIREBIRD_LOCK="/tmp/firebird-$(id -u)"; mkdir -p "$FIREBIRD_LOCK"
fi
