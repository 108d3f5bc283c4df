#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. SQL tests
# run on SQLite, and also on PostgreSQL when NORVIK_PG holds libpq options.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
