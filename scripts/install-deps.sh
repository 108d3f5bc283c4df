#!/usr/bin/env bash
# Installs what building and testing norvik needs on Debian 12 (run as root).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev libssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev libfreexl-dev libpq-dev postgresql-client
          poppler-utils fonts-noto-cjk qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
