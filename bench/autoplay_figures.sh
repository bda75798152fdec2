#!/bin/sh
# How well the built-in player plays, over several seeds of the game's random source:
#   - levels 1-50, first try, each on a fresh profile: levels won out of 50;
#   - levels 1-1,000 in one run with --tries 3 --keep-going: levels won, attempts, stuck
#     attempts and their share, lost attempts by cause, levels per second of wall time.
# Every run uses its own throwaway profile. Seeds run side by side, one core each (from
# FIRST_CORE on, default 0, where taskset is there).
#
# usage: bench/autoplay_figures.sh [KICKRUN] [SEEDS] [LEVELS]
#   KICKRUN  the executable (default build/release/kickrun)
#   SEEDS    seeds, space separated (default "1 2 3")
#   LEVELS   length of the long run (default 1000)
set -eu

KICKRUN=${1:-build/release/kickrun}
SEEDS=${2:-"1 2 3"}
LEVELS=${3:-1000}
FIRST=50

if [ ! -x "$KICKRUN" ]; then
    echo "autoplay_figures: no executable at $KICKRUN (build the release preset first)" >&2
    exit 2
fi
OUT=$(mktemp -d "${TMPDIR:-/tmp}/kickrun-figures-XXXXXX")
trap 'rm -rf "$OUT"' EXIT INT TERM

# One core per seed where taskset is there to pin it.
pin() {
    if command -v taskset >/dev/null 2>&1 && [ -n "${CORE:-}" ]; then
        taskset -c "$CORE" "$@"
    else
        "$@"
    fi
}

first_try() {
    seed=$1
    won=0
    lost=""
    level=1
    while [ "$level" -le "$FIRST" ]; do
        if pin "$KICKRUN" --headless play --autoplay --level "$level" --tries 1 --seed "$seed" \
            >"$OUT/first.$seed.log" 2>/dev/null; then
            won=$((won + 1))
        else
            cause=$(grep -o 'result lost ([a-z]*)' "$OUT/first.$seed.log" | head -n 1 |
                sed 's/result lost //')
            lost="$lost $level$cause"
        fi
        level=$((level + 1))
    done
    echo "seed $seed: levels 1-$FIRST first try: $won/$FIRST won; lost:${lost:- none}"
}

long_run() {
    seed=$1
    start=$(date +%s.%N)
    pin "$KICKRUN" --headless play --autoplay --level 1 --levels "$LEVELS" --tries 3 \
        --keep-going --seed "$seed" --report "$OUT/long.$seed.csv" >"$OUT/long.$seed.log" \
        2>/dev/null || true
    end=$(date +%s.%N)
    awk -F, -v seed="$seed" -v levels="$LEVELS" -v start="$start" -v end="$end" '
        NR > 1 {
            done++; tries += $3
            if ($2 == "won") won++
            n = split($6, c, ";")
            for (i = 1; i <= n; i++) if (c[i] != "") cause[c[i]]++
        }
        END {
            secs = end - start
            line = "seed %s: levels 1-%d, 3 tries, keep going: %d/%d won in %d attempts; "
            line = line "stuck %d (%.2f%% of attempts), shot %d, blast %d; %.1f levels/s\n"
            printf line, seed, levels, won, done, tries, cause["stuck"],
                   tries ? 100 * cause["stuck"] / tries : 0, cause["shot"], cause["blast"],
                   (secs > 0 ? done / secs : 0)
        }' "$OUT/long.$seed.csv"
}

core=${FIRST_CORE:-0}
for seed in $SEEDS; do
    (CORE=$core first_try "$seed" >"$OUT/first.$seed.txt") &
    core=$((core + 1))
done
wait
cat "$OUT"/first.*.txt

core=${FIRST_CORE:-0}
for seed in $SEEDS; do
    (CORE=$core long_run "$seed" >"$OUT/long.$seed.txt") &
    core=$((core + 1))
done
wait
cat "$OUT"/long.*.txt
