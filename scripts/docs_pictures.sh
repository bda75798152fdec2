#!/bin/sh
# Draws the README's pictures of levels 1 and 5 (menu, play, a kill, the loss and the win
# screen) with the game itself, offscreen, each run on a throwaway data folder.
#   scripts/docs_pictures.sh [KICKRUN] [OUTDIR] [SUFFIX]
set -eu
K=${1:-build/release/kickrun}
O=${2:-docs/before-after}
S=${3:-}
mkdir -p "$O"
ROOT=$(mktemp -d "${TMPDIR:-/tmp}/kickrun-docs.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT
fresh() { mktemp -d "$ROOT/run.XXXXXX"; }
for L in 1 5; do
  W=80; [ "$L" = 5 ] && W=90   # tenths of a second: the win screen is up by then
  "$K" --data-dir "$(fresh)" screenshot "$O/level$L-menu$S.png" --frames 200 --level "$L" \
      --tap 60:270,620
  "$K" --data-dir "$(fresh)" --headless play --autoplay --level "$L" --levels 2 \
      --screenshot "$O/level$L-play$S.png" 20
  "$K" --data-dir "$(fresh)" --headless play --autoplay --level "$L" --levels 2 \
      --screenshot "$O/level$L-kill$S.png" 30
  # Play pressed and the hero left standing: an enemy shoots it.
  "$K" --data-dir "$(fresh)" screenshot "$O/level$L-fail$S.png" --frames 1400 --level "$L" \
      --tap 60:270,620 --tap 120:270,749
  "$K" --data-dir "$(fresh)" --headless play --autoplay --level "$L" --levels 2 \
      --screenshot "$O/level$L-win$S.png" "$W"
done >/dev/null 2>&1
echo "pictures in $O"
