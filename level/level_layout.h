#pragma once
// Small rules of the level layout shared by the build and its tools.
#include <cstdint>

namespace kr {

// Floors of level L: 1 below level 3, 2 up to level 8, then L / 10 + 3 up to level 50 (the only
// level with 8), and 7 from level 51 on.
constexpr int floorCount(int32_t L) {
    if (L < 3) return 1;
    if (L < 9) return 2;
    if (L <= 50) return L / 10 + 3;
    return 7;
}

// Sums of level numbers wrap like the generator's 32-bit arithmetic instead of overflowing.
constexpr int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// An index into n templates; a (never produced) negative value still picks a valid one.
constexpr int pickIndex(int32_t value, int n) {
    int r = value % n;
    return r < 0 ? r + n : r;
}

}  // namespace kr
