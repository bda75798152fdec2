#!/bin/sh
# How fast the built-in player plays, headless on one core: levels per second of wall time for
# levels 1-50 and 901-1000, each range in one run (--tries 1 --keep-going --seed 1), repeated;
# prints every run and the median of each range. The goal is 5 levels a second.
#
# A tool run keeps its own time of day, moved on by the game's time, so the rate-us dialog and
# interstitial ads meet a run at the same point of play however fast it goes: two binaries that
# play alike give the same lines at any speed.
#
# usage: bench/autoplay_speed.sh [KICKRUN] [RUNS] [CORE]
#   KICKRUN  the executable (default build/release/kickrun)
#   RUNS     repetitions of each range (default 3)
#   CORE     the core to pin to with taskset, where it is there (default 0)
set -eu

KICKRUN=${1:-build/release/kickrun}
RUNS=${2:-3}
CORE=${3:-0}

if [ ! -x "$KICKRUN" ]; then
    echo "autoplay_speed: no executable at $KICKRUN (build the release preset first)" >&2
    exit 2
fi
OUT=$(mktemp -d "${TMPDIR:-/tmp}/kickrun-speed-XXXXXX")
trap 'rm -rf "$OUT"' EXIT INT TERM

pin() {
    if command -v taskset >/dev/null 2>&1; then
        taskset -c "$CORE" "$@"
    else
        "$@"
    fi
}

# One range, RUNS times: seconds and levels per second of each run, then the median.
range() {
    first=$1
    count=$2
    : >"$OUT/rates"
    run=1
    while [ "$run" -le "$RUNS" ]; do
        start=$(date +%s.%N)
        pin "$KICKRUN" --headless play --autoplay --level "$first" --levels "$count" --tries 1 \
            --keep-going --seed 1 --report "$OUT/report.csv" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        done=$(($(wc -l <"$OUT/report.csv") - 1))
        awk -v s="$start" -v e="$end" -v n="$done" -v f="$first" -v r="$run" 'BEGIN {
            printf "levels %d-%d, run %d: %d levels in %.2f s, %.2f levels/s\n", f,
                   f + n - 1, r, n, e - s, n / (e - s)
            printf "%.4f\n", n / (e - s) > "/dev/stderr"
        }' 2>>"$OUT/rates"
        run=$((run + 1))
    done
    sort -n "$OUT/rates" | awk -v f="$first" -v c="$count" '{ r[NR] = $1 }
        END { printf "levels %d-%d: median %.2f levels/s of %d runs\n", f, f + c - 1,
              (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), NR }'
}

range 1 50
range 901 100
