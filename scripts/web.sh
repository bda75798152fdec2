#!/usr/bin/env bash
# Builds the browser version into build/web/ and serves it on http://127.0.0.1:8080/ until
# Ctrl+C. With --build it only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
only_build=0
case "${1:-}" in
  --build) only_build=1 ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build]" >&2; exit 2 ;;
esac
scripts/install-deps.sh --web
deps=${KICKRUN_DEPS_DIR:-}
# The pinned archives beside the repository serve when no folder is named; fetch only without them.
if [ -z "$deps" ] && [ -f ../shared/deps/README.md ]; then
  deps=$(cd ../shared/deps && pwd)
fi
if [ -z "$deps" ]; then
  deps=build/web-deps
  scripts/web-deps.sh "$deps"
fi
# Debian's emscripten finds its JS optimizer's modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f build/web/build.ninja ]; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DKICKRUN_DEPS_DIR="$deps" >/dev/null
fi
# KICKRUN_JOBS caps the build jobs on a machine shared with other work.
cmake --build build/web -j "${KICKRUN_JOBS:-$(nproc)}"
[ "$only_build" = 1 ] && exit 0
echo "web: serving build/web on http://127.0.0.1:8080/ (Ctrl+C stops)"
exec node scripts/web-serve.js build/web 8080
