#!/usr/bin/env bash
# Fetches the pinned library source archives of the web build into DIR (default
# build/web-deps) and checks their hashes: Debian's original source archives through
# `apt-get source`, Recast/Detour as a git checkout of the commit Debian packages.
# The names and hashes are those of cmake/WebDeps.cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/web-deps}
mkdir -p "$dir"
pins=cmake/WebDeps.cmake
pin() { sed -n "s/^set(WEB_$1_$2 \(.*\))$/\1/p" "$pins"; }

ok() {  # archive sha256
  [ -f "$dir/$1" ] && echo "$2  $dir/$1" | sha256sum --quiet -c - 2>/dev/null
}

# Without deb-src lines apt-get source cannot work; the same original archive is then taken
# from the Debian archive's pool, where apt-get source would have found it.
pool=${KICKRUN_DEBIAN_MIRROR:-https://deb.debian.org/debian}/pool/main

fetch_debian() {  # NAME source-package version
  local archive sha prefix
  archive=$(pin "$1" ARCHIVE)
  sha=$(pin "$1" SHA256)
  ok "$archive" "$sha" && return 0
  echo "web-deps: fetching $archive (apt-get source $2=$3)"
  if ! (cd "$dir" && apt-get source --download-only -qq "$2=$3" 2>/dev/null); then
    case "$2" in lib*) prefix=${2:0:4} ;; *) prefix=${2:0:1} ;; esac
    echo "web-deps: apt-get source failed (no deb-src line?); taking it from $pool"
    curl -fsSL --retry 3 -o "$dir/$archive" "$pool/$prefix/$2/$archive" || {
      echo "web-deps: could not download $pool/$prefix/$2/$archive" >&2
      exit 1
    }
  fi
  ok "$archive" "$sha" || { echo "web-deps: $dir/$archive does not match its pinned hash" >&2; exit 1; }
}

fetch_debian BULLET bullet 3.24+dfsg-2
fetch_debian SDL2 libsdl2 2.26.5+dfsg-1
fetch_debian IMGUI imgui 1.86+ds-1
fetch_debian SQLITE sqlite3 3.40.1-2+deb12u2

archive=$(pin RECAST ARCHIVE)
sha=$(pin RECAST SHA256)
commit=e75adf86f91eb3082220085e42dda62679f9a3ea
if ! ok "$archive" "$sha"; then
  echo "web-deps: fetching Recast/Detour at $commit"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  git -C "$tmp" init -q
  git -C "$tmp" fetch -q --depth 1 https://github.com/recastnavigation/recastnavigation.git "$commit"
  git -C "$tmp" archive --format=tar.gz --prefix=recastnavigation-1.5.1-e75adf8/ -o "$PWD/$dir/$archive" \
    "$commit" Recast Detour DetourCrowd DetourTileCache DebugUtils License.txt README.md CMakeLists.txt
  ok "$archive" "$sha" || { echo "web-deps: $dir/$archive does not match its pinned hash" >&2; exit 1; }
fi
echo "web-deps: every archive is in $dir"
