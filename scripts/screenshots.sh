#!/usr/bin/env bash
# Draws every page of the wizard and every dialog on a virtual X display and
# writes one PNG for each into DIR (default ./capturas).
#   bash scripts/screenshots.sh [DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-capturas}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

bash "$root/scripts/install-deps.sh"
build="${ZYL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target zyl-capturas >/dev/null

# A configuration directory with a small catalogue, so the grid has rows.
cfg="$(mktemp -d)"
trap 'rm -rf "$cfg"' EXIT
cat >"$cfg/ZYLBASE.CDS" <<'XML'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Descricao" fieldtype="string" WIDTH="30"/>
<FIELD attrname="CAMINHO" fieldtype="string" WIDTH="100"/>
<FIELD attrname="Servidor" fieldtype="string" WIDTH="30"/>
<FIELD attrname="BASEDADOS" fieldtype="string" WIDTH="20"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW Descricao="Matriz" CAMINHO="D:\ZYL\DADOS\" Servidor="srv01" BASEDADOS="ZYL.GDB"/>
<ROW Descricao="Filial Centro" CAMINHO="/srv/zyl/filial/" Servidor="localhost" BASEDADOS="ZYL.GDB"/>
</ROWDATA></DATAPACKET>
XML

ZYL_WINDIR="$cfg" xvfb-run -a -s "-screen 0 1280x1024x24" "$build/zyl-capturas" "$dir"
echo "imagens em $dir"
