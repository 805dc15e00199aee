#!/usr/bin/env bash
# Creates a fresh fixture database and runs SQL scripts in it with isql-fb.
#   fixture-db.sh DATABASE [SCRIPT.sql ...]
# DATABASE is a plain path (embedded engine; an existing file is replaced) or
# localhost:/path (the loopback test server, see fbserver.sh).
# ZYL_FIXTURE_CHARSET sets the default character set (default WIN1252).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/settings.sh"
db="$1"; shift
charset="${ZYL_FIXTURE_CHARSET:-WIN1252}"
auth=(-user SYSDBA)
case "$db" in
  *:*) auth=(-user SYSDBA -password "$ZYL_SYSDBA_PASSWORD") ;;
  *)   rm -f "$db" ;;
esac
pw_clause=""
case "$db" in *:*) pw_clause=" PASSWORD '$ZYL_SYSDBA_PASSWORD'" ;; esac
printf "CREATE DATABASE '%s' USER 'SYSDBA'%s PAGE_SIZE 8192 DEFAULT CHARACTER SET %s;\n" \
  "$db" "$pw_clause" "$charset" | isql-fb -q -b "${auth[@]}" >/dev/null
case "$db" in
  *:*) ;;
  *) gfix -write async "$db" -user SYSDBA ;;  # test databases need no forced writes
esac
for script in "$@"; do
  isql-fb -q -b "${auth[@]}" -i "$script" "$db"
done
