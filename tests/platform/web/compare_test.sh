#!/usr/bin/env bash
# The browser build's command line (under node) against the desktop build: the same layout,
# byte for byte, for a spread of levels, and the same event lines for one autoplayed level.
# usage: compare_test.sh DESKTOP_KICKRUN NODE_KICKRUN_JS
set -euo pipefail
desktop=$1
web=$2
node_run() { node --no-experimental-fetch "$web" "$@"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
for level in 0 1 2 3 5 8 13 21 34 50 99 256 1000 4099 65536 2147483646; do
  "$desktop" layout "$level" > "$tmp/desktop.json"
  node_run layout "$level" > "$tmp/web.json"
  if ! cmp -s "$tmp/desktop.json" "$tmp/web.json"; then
    echo "compare: layout $level differs between the desktop and the web build:" >&2
    diff "$tmp/desktop.json" "$tmp/web.json" | head -20 >&2 || true
    fail=1
  fi
done
mkdir "$tmp/d" "$tmp/w"
play=(--headless play --autoplay --level 1 --levels 1 --seed 1)
"$desktop" --data-dir "$tmp/d" "${play[@]}" > "$tmp/desktop.txt" 2>/dev/null
node_run --data-dir "$tmp/w" "${play[@]}" > "$tmp/web.txt" 2>/dev/null
if ! grep -q '^level 1 result won' "$tmp/desktop.txt" || ! cmp -s "$tmp/desktop.txt" "$tmp/web.txt"; then
  echo "compare: the autoplayed level 1 differs:" >&2
  diff "$tmp/desktop.txt" "$tmp/web.txt" >&2 || true
  fail=1
fi
[ "$fail" = 0 ] && echo "compare: layouts and level 1 autoplay lines agree"
exit "$fail"
