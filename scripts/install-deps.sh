#!/usr/bin/env bash
# Installs the Debian packages the whole game needs. Safe to run again: apt skips what is there.
# With --web also what the browser build and its tests need.
set -euo pipefail

PACKAGES=(
  g++ clang libclang-rt-14-dev clang-format cmake ninja-build pkg-config git
  libbullet-dev librecast-dev libsdl2-dev libepoxy-dev libimgui-dev libsqlite3-dev libstb-dev
  libegl1-mesa-dev libgles2-mesa-dev libgl1-mesa-dri libegl-mesa0
  xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
)
if [ "${1:-}" = "--web" ]; then
  PACKAGES+=(emscripten node-acorn tcl make chromium)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install-deps: not root and no sudo; please install these packages: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get update -qq || ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  still=()
  for p in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || still+=("$p")
  done
  echo "install-deps: could not install: ${still[*]}" >&2
  exit 1
fi
echo "install-deps: done"
