#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${KICKRUN_JOBS:-$(nproc)}" --target kickrun
exec build/release/kickrun "$@"
