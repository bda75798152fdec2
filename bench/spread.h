#pragma once
// The median and 99th percentile of per-sample times, reported as benchmark counters named
// median_<unit> and p99_<unit>.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

inline void reportSpread(benchmark::State& state, std::vector<double>& samples,
                         const std::string& unit) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_" + unit] = samples[samples.size() / 2];
    state.counters["p99_" + unit] =
        samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}
