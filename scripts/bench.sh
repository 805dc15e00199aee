#!/usr/bin/env bash
# Builds the benchmark programs (Release) and runs them; the results go to
# standard output. See bench/README.md.
#   scripts/bench.sh [WORKDIR]        (default /tmp/zyl-bench)
# Environment:
#   ZYL_BENCH_PARTS   what runs, any of "dml estrutura referencia correcoes" (default all four)
#   ZYL_BENCH_REUSE=1 keep the databases already generated in WORKDIR
#   ZYL_BENCH_FW      forced writes of the generated databases: on (default) or off
#   ZYL_BENCH_JOBS    parallel compile jobs (default 2)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/settings.sh"
root="$(cd "$here/.." && pwd)"
work="${1:-/tmp/zyl-bench}"
parts="${ZYL_BENCH_PARTS:-dml estrutura referencia correcoes}"
fw="${ZYL_BENCH_FW:-on}"
build="$work/build"
mkdir -p "$work"
work="$(cd "$work" && pwd)"


generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZYL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench -j "${ZYL_BENCH_JOBS:-2}" >/dev/null

echo "ZYL Atualizador benchmarks, $(date '+%Y-%m-%d %H:%M'), work directory $work"
echo "commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')$(git -C "$root" diff --quiet 2>/dev/null || echo ' (with local changes)')"

if [[ " $parts " == *" dml "* ]]; then
  echo; echo "== bench_dml =="
  "$build/bench_dml" --dir "$work"
fi

if [[ " $parts " == *" correcoes "* ]]; then
  echo; echo "== bench_correcoes =="
  "$build/bench_correcoes" --dir "$work"
fi

if [[ " $parts " == *" estrutura "* || " $parts " == *" referencia "* ]]; then
  if [ ! -x "$build/bench_sincronizar" ]; then
    echo; echo "bench_sincronizar was not built (no schema steps in src/schema yet)"
    exit 0
  fi
  echo; echo "== databases (gera_esquema), forced writes $fw =="
  for kind in referencia falta5 vazia aplicacao; do
    db="$work/$kind.fdb"
    if [ "${ZYL_BENCH_REUSE:-0}" = 1 ] && [ -f "$db" ]; then
      gfix -write "$([ "$fw" = on ] && echo sync || echo async)" "$db" -user SYSDBA
      echo "$db: reused"
    else
      "$build/gera_esquema" --variante "$kind" --base "$db" --forced-writes "$fw"
    fi
  done
  part=tudo
  if [[ " $parts " != *" estrutura "* ]]; then part=referencia; fi
  if [[ " $parts " != *" referencia "* ]]; then part=estrutura; fi
  echo; echo "== bench_sincronizar =="
  "$build/bench_sincronizar" --dir "$work" --parte "$part"
fi
