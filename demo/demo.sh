#!/usr/bin/env bash
# Demo: creates the reference database of a release (the engine's sample
# schema plus the application tables and their system data) and an older
# customer database with rows, names the customer database in a catalogue,
# writes the difference script, runs a real update run with the command-line
# updater (backup, checks, fix-ups, synchronisation) and shows the log's
# header, failures and trailer, the backup it made, and that no structure
# difference is left.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/settings.sh"
build="${ZYL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target zyl-atualizador-cli >/dev/null

demo="${ZYL_DEMO_DIR:-/tmp/zyl-demo}"
rm -rf "$demo"
mkdir -p "$demo/windir" "$demo/dados"
cli="$build/zyl-atualizador-cli"
dados="$demo/dados"

echo "== Bases de demonstração em $dados"
# ref.fdb: the reference database delivered with the release.
zcat /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz \
  | sed "s|^create database .*|create database '$dados/ref.fdb';|I" \
  | isql-fb -q -user SYSDBA >/dev/null 2>&1 || true
[ -f "$dados/ref.fdb" ] || { echo "não foi possível criar a base de referência" >&2; exit 1; }
for s in "$root/tests/fixtures/aplicacao.sql" "$root/demo/referencia.sql"; do
  isql-fb -q -b -user SYSDBA -i "$s" "$dados/ref.fdb"
done
# ZYL.GDB: the customer's database of the previous release, with its rows.
ZYL_FIXTURE_CHARSET=NONE bash "$root/scripts/fixture-db.sh" "$dados/ZYL.GDB" \
  "$root/tests/fixtures/aplicacao.sql" "$root/demo/cliente.sql"
# The update run finds the reference copy $ZYL.FDB beside the base.
cp "$dados/ref.fdb" "$dados/\$ZYL.FDB"
ls -l "$dados"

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
<ROW Descricao="Demonstração" CAMINHO="$dados/" Servidor="" BASEDADOS="ZYL.GDB" FBUSERNAME="SYSDBA"/>
</ROWDATA></DATAPACKET>
XML

export ZYL_WINDIR="$demo/windir"
export ISC_USER=SYSDBA
echo "== Catálogo de bases"
"$cli" bases

cd "$demo"
ddl() { grep -E '^(CREATE|ALTER|DROP|DECLARE)' "$1" | grep -cv '^CREATE OR ALTER TRIGGER' || true; }
atualizar() { "$cli" atualizar --base "Demonstração" --sim "$@"; }

echo "== Diferença antes da atualização (nada é alterado): $demo/ZYL-antes.DIF"
atualizar --apenas-diferenca --sem-backup --manter-referencia --log "$demo/Diferenca.txt"
mv "$dados/ZYL.DIF" "$demo/ZYL-antes.DIF"
echo "   comandos de estrutura no script: $(ddl "$demo/ZYL-antes.DIF")"

echo "== Atualização (backup, verificações, correções, sincronização)"
set +e
atualizar --log "$demo/Atualiza.txt"
rc=$?
set -e
echo "   código de saída: $rc"
[ "$rc" -eq 0 ] || [ "$rc" -eq 3 ] || exit "$rc"

echo "== Log da atualização ($demo/Atualiza.txt): cabeçalho"
head -n 6 "$demo/Atualiza.txt"
echo "== Log: falhas ($(grep -c '\*\*\*\*\*Erro' "$demo/Atualiza.txt" || true) linha(s) de erro; as primeiras)"
grep -B2 '\*\*\*\*\*Erro' "$demo/Atualiza.txt" | head -n 12 || true
echo "== Log: final"
grep -E 'COMMIT WORK|Fim Atualização' "$demo/Atualiza.txt" | tail -n 2
echo "== Backup feito pela atualização"
ls -l "$dados/Backup"
echo "== Diretório da base (a cópia \$ZYL.FDB foi excluída após atualizar)"
ls -l "$dados"

echo "== Diferença depois da atualização: $demo/ZYL-depois.DIF"
cp "$dados/ref.fdb" "$dados/\$ZYL.FDB"
atualizar --apenas-diferenca --sem-backup --log "$demo/Diferenca2.txt"
mv "$dados/ZYL.DIF" "$demo/ZYL-depois.DIF"
echo "   comandos de estrutura no script: $(ddl "$demo/ZYL-depois.DIF")"

echo "== Assistente (janela) nas mesmas bases:"
echo "   cmake --build $build --target zyl-atualizador && ZYL_WINDIR=$demo/windir $build/zyl-atualizador"
