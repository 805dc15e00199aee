#!/usr/bin/env bash
# Demo: creates a reference database (the engine's sample schema plus the
# application tables and their system data) and an older customer database,
# lists a catalogue naming them, writes the difference script, brings the
# customer database up to the reference with the command-line updater, checks
# that no structure difference is left, and shows the update log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/settings.sh"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target zyl-atualizador-cli >/dev/null

demo="${ZYL_DEMO_DIR:-/tmp/zyl-demo}"
rm -rf "$demo"
mkdir -p "$demo/windir" "$demo/dados"
cli="$root/build/zyl-atualizador-cli"

echo "== Bases de demonstração em $demo/dados"
zcat /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz \
  | sed "s|^create database .*|create database '$demo/dados/ref.fdb';|I" \
  | isql-fb -q -user SYSDBA >/dev/null 2>&1 || true
[ -f "$demo/dados/ref.fdb" ] || { echo "não foi possível criar a base de referência" >&2; exit 1; }
for s in "$root/tests/fixtures/aplicacao.sql" "$root/demo/referencia.sql"; do
  isql-fb -q -b -user SYSDBA -i "$s" "$demo/dados/ref.fdb"
done
ZYL_FIXTURE_CHARSET=NONE bash "$root/scripts/fixture-db.sh" "$demo/dados/ZYL.GDB" \
  "$root/tests/fixtures/aplicacao.sql" "$root/demo/cliente.sql"

# The catalogue that the business application keeps (XML data packet form).
cat >"$demo/windir/ZYLBASE.CDS" <<XML
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Descricao" fieldtype="string" WIDTH="30"/>
<FIELD attrname="CAMINHO" fieldtype="string" WIDTH="100"/>
<FIELD attrname="Servidor" fieldtype="string" WIDTH="30"/>
<FIELD attrname="BASEDADOS" fieldtype="string" WIDTH="20"/>
<FIELD attrname="FBUSERNAME" fieldtype="string" WIDTH="50"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW Descricao="Demonstração" CAMINHO="$demo/dados/" Servidor="" BASEDADOS="ZYL.GDB" FBUSERNAME="SYSDBA"/>
</ROWDATA></DATAPACKET>
XML

export ZYL_WINDIR="$demo/windir"
export ISC_USER=SYSDBA
echo "== Catálogo de bases"
"$cli" bases

cd "$demo"
sinc() { "$cli" sincronizar --origem "$demo/dados/ref.fdb" --destino "$demo/dados/ZYL.GDB" "$@"; }
ddl() { grep -cE '^(CREATE|ALTER|DROP|DECLARE)' "$1" || true; }

echo "== Diferença antes da atualização (nada é alterado): $demo/ZYL.DIF"
sinc --apenas-diferenca --script "$demo/ZYL.DIF" --log "$demo/Diferenca.txt"
echo "   comandos de estrutura no script: $(ddl "$demo/ZYL.DIF")"

echo "== Atualização"
set +e
sinc --log "$demo/Atualiza.txt"
rc=$?
set -e
echo "   código de saída: $rc"
[ "$rc" -eq 0 ] || [ "$rc" -eq 3 ] || exit "$rc"

echo "== Diferença depois da atualização: $demo/ZYL2.DIF"
sinc --apenas-diferenca --script "$demo/ZYL2.DIF" --log "$demo/Diferenca2.txt"
echo "   comandos de estrutura no script: $(ddl "$demo/ZYL2.DIF")"

echo "== Log da atualização ($demo/Atualiza.txt), final:"
tail -n 25 "$demo/Atualiza.txt"
