/*
 * Times single CalculateRandom calls while the level runs from 1 to 65535, wraps to 0 and repeats.
 */
#include <benchmark/benchmark.h>

#include "level/level_random.h"

static void BM_CalculateRandom(benchmark::State& state) {
    int level = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kr::CalculateRandom(level, level % 40));
        level = (level + 1) & 0xFFFF;
    }
}
BENCHMARK(BM_CalculateRandom);
