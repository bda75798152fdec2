#pragma once
// The level number generator: every layout decision of level N comes from this pure function,
// so every player meets the same level N.
#include <cstdint>
#include <span>

namespace kr {

// Two-argument form: the level number and a slot that tells one level's decisions apart.
int32_t CalculateRandom(int32_t level, int32_t val);
// One-argument form: the slot is level mod 84, and the divisor is built from that index.
int32_t CalculateRandom(int32_t level);

// The generator's three constant tables (21, 84 and 28 entries).
struct LevelRandomTables {
    std::span<const int32_t> primeSeries, additionSeries, multiplicationSeries;
};
const LevelRandomTables& levelRandomTables();

}  // namespace kr
