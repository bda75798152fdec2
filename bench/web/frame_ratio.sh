#!/usr/bin/env bash
# The level-50 simulation frame in the browser build (WebAssembly under node) beside the
# desktop build's, run in turns in one go so both see the same machine.
# usage: bench/web/frame_ratio.sh [ROUNDS]   (after scripts/web.sh --build and the release build)
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-3}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --build build/release --target kickrun_frame_timer >/dev/null
cmake --build build/web --target kickrun_frame_timer >/dev/null
median() { sed -n 's/.*median \([0-9.]*\) us.*/\1/p'; }
for i in $(seq "$rounds"); do
  d=$(build/release/bench/kickrun_frame_timer 50 3000 | median)
  w=$(node --no-experimental-fetch build/web/kickrun_frame_timer.js 50 3000 | median)
  echo "round $i: desktop median $d us, web (node) median $w us, ratio $(echo "scale=2; $w / $d" | bc)"
done
