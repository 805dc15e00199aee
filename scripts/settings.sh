# Settings shared by the project's scripts. Each can be overridden from the environment.
# SYSDBA password of the loopback test server and the default password of the connections.
: "${ZYL_SYSDBA_PASSWORD:=orchidbay}"
export ZYL_SYSDBA_PASSWORD
