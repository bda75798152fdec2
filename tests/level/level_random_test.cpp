/*
 * Pins both forms of CalculateRandom to fixed results, called directly without a scene. Level
 * layouts are picked from these numbers, such as 179 for level 1, so a changed result here means
 * changed levels. The last test also covers wrapped products.
 */
#include "level/level_random.h"

#include <gtest/gtest.h>

using namespace kr;

TEST(LevelRandom, WorkedValues) {
    struct Case {
        int level, val, want;
    } cases[] = {{1, 0, 179},      {5, 3, 670},           {12, 0, 57},     {12, 7, 254},
                 {40, 100, 42951}, {1200, 1225, 1500000}, {9, 1000, 9225}, {1, 1, 557}};
    for (auto c : cases)
        EXPECT_EQ(CalculateRandom(c.level, c.val), c.want) << c.level << "," << c.val;
}

TEST(LevelRandom, OneArgumentForm) {
    const int want[] = {833, 557, 778, 45, 144, 93, 248, 252, 711, 1718, 211, 165, 128};
    for (int l = 0; l <= 12; ++l) EXPECT_EQ(CalculateRandom(l), want[l]) << l;
    EXPECT_EQ(CalculateRandom(33), 3762);
    EXPECT_EQ(CalculateRandom(77), 8789);
    EXPECT_EQ(CalculateRandom(100), 4323);
    EXPECT_NE(CalculateRandom(84), CalculateRandom(0))
        << "same table entries, different level term";
}

// 2000000 x 2025 = 4050000000 wraps to -244967296, so the expected result is 244967296. The test
// multiplies as unsigned because signed overflow is undefined in C++.
TEST(LevelRandom, ZeroQuotientWrapsAndStaysNonNegative) {
    // |level * (val + 25)| with the product wrapped to 32 bits first.
    EXPECT_EQ(CalculateRandom(2000000, 2000), int32_t(uint32_t(2000000) * 2025u) < 0
                                                  ? -int32_t(uint32_t(2000000) * 2025u)
                                                  : int32_t(uint32_t(2000000) * 2025u));
    for (int l = 0; l < 3000; l += 7)
        for (int v : {0, 5, 40, 984, 985, 2000}) EXPECT_GE(CalculateRandom(l, v), 0);
}
