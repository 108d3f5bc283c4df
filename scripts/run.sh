#!/usr/bin/env bash
# Installs what is missing, builds and starts norvik on the embedded SQLite
# database in ./data (the catalogue and a demo account set are made on first run).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/src/app/norvik --data "$PWD/data" "$@"
