#!/usr/bin/env bash
# Installs what is needed, builds, starts the loopback Firebird server and runs
# the whole test suite (embedded engine and server mode).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)"
bash "$root/scripts/fbserver.sh" start
trap 'bash "$root/scripts/fbserver.sh" stop' EXIT
cd "$root/build"
ZYL_EXIGE_SERVIDOR=1 ctest --output-on-failure -j"$(nproc)" "$@"
