/*
 * Turns a level number and a slot into a repeatable number, with no stored state. Both public
 * forms build a divisor d and hand it to one mixing step, which picks three constants by the
 * level's remainders and combines them in wrapping 32-bit arithmetic. Layouts are derived from
 * these results, so changing a table entry, an offset or a rounding step changes existing levels.
 */
#include "level/level_random.h"

#include <cmath>

namespace kr {

namespace {

constexpr int32_t primeSeries[21] = {1117, 1129, 1039, 1123, 1049, 1051, 1061,
                                     1063, 1069, 1009, 1013, 1019, 1021, 1031,
                                     1033, 1087, 1091, 1093, 1097, 1103, 1109};
constexpr int32_t additionSeries[84] = {
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
    12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 66, 67, 68, 69, 36, 37, 38, 39, 40, 41, 42, 54, 55, 56, 57, 58, 59, 60,
    61, 62, 63, 64, 65, 70, 71, 72, 73, 74, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
constexpr int32_t multiplicationSeries[28] = {54, 55, 56, 38, 39, 40, 41, 42, 43, 44,
                                              45, 46, 47, 48, 49, 50, 51, 52, 53, 57,
                                              58, 59, 60, 61, 43, 44, 45, 46};

// 32-bit two's-complement arithmetic, done in unsigned so overflow is defined.
int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
// Truncating division; a zero divisor gives the quotient 0 (the generator relies on it).
int32_t divOrZero(int32_t a, int32_t b) {
    if (b == 0) return 0;
    // Dividing the smallest integer by -1 would overflow, so the negation is done with wrapping.
    if (b == -1) return wrapSub(0, a);
    return a / b;
}
int32_t modOrSelf(int32_t a, int32_t b) { return wrapSub(a, wrapMul(divOrZero(a, b), b)); }
// A valid index even for a negative level, which the game never stores but a file might.
int32_t index(int32_t level, int32_t n) {
    int32_t i = level % n;
    return i < 0 ? i + n : i;
}

// For level 1 and d = 25: p = 1129, a = 41, m = 55, so q = 45, r = 4, x = 55 * 42 / 45 = 51 and s
// = 1. The result is 25 - 4 * 51 = -179, returned as 179.
int32_t mix(int32_t level, int32_t d) {
    int32_t p = primeSeries[index(level, 21)];
    int32_t a = additionSeries[index(level, 84)];
    int32_t m = multiplicationSeries[index(level, 28)];
    // When d is larger than p, q is 0; x is then 0 and s is the whole level.
    int32_t q = divOrZero(p, d);
    int32_t r = wrapSub(p, wrapMul(q, d));
    int32_t x = divOrZero(wrapMul(m, wrapAdd(a, level)), q);
    // A float holds integers exactly only up to 2^24, so a larger x may be rounded here, and that
    // rounding is part of the result.
    int32_t f = int32_t(std::floor(float(x)));
    int32_t s = modOrSelf(level, q);
    int32_t result = wrapSub(wrapMul(d, s), wrapMul(r, f));
    return result < 0 ? wrapSub(0, result) : result;
}

}  // namespace

const LevelRandomTables& levelRandomTables() {
    // Built on the first call; the spans view constant arrays that last as long as the program.
    static const LevelRandomTables tables{primeSeries, additionSeries, multiplicationSeries};
    return tables;
}

int32_t CalculateRandom(int32_t level, int32_t val) { return mix(level, wrapAdd(val, 25)); }

// Here d stays within 25 to 108, below every prime in the table, so q is never 0. The result
// equals the two-argument form with slot level mod 84.
int32_t CalculateRandom(int32_t level) { return mix(level, index(level, 84) + 25); }

}  // namespace kr
