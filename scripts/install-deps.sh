#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need. Idempotent.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=settings.sh
. "$here/settings.sh"

pkgs=(build-essential cmake pkg-config libgtest-dev libcli11-dev libsimpleini-dev libssl-dev
      libboost-dev firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server
      firebird3.0-utils firebird3.0-examples
      qt6-base-dev qt6-translations-l10n libboost-stacktrace-dev
      xvfb xauth fonts-dejavu-core)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  # The server package asks for a SYSDBA password; answer it up front.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $ZYL_SYSDBA_PASSWORD" \
    | debconf-set-selections
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
