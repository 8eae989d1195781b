/*
 * Checks the random table through its static state: a seed fills SeedTable, GetNumber reads one
 * entry under a modulus, and GenerateNumber carries on from aX. That state outlives a test, so
 * each test seeds before it looks at anything.
 */
#include "core/random_table.h"

#include <gtest/gtest.h>

#include <climits>

namespace zk {
namespace {

std::vector<int32_t> head(int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(TRandom::SeedTable[i]);
    return v;
}

TEST(RandomTable, KnownSeeds) {
    TRandom::GenerateSeed(1);
    EXPECT_EQ(head(10), (std::vector<int32_t>{2, 4, 8, 16, 32, 64, 5, 10, 20, 40}));
    EXPECT_EQ(TRandom::SeedTable[999], 1);
    EXPECT_EQ(TRandom::GetNumber(0, 10), 2);

    TRandom::GenerateSeed(12345);
    EXPECT_EQ(head(10), (std::vector<int32_t>{46, 92, 61, 122, 121, 119, 115, 107, 91, 59}));
    EXPECT_EQ(TRandom::SeedTable[999], 23);
    auto positive = TRandom::SeedTable.vec();
    TRandom::GenerateSeed(-12345);
    EXPECT_EQ(TRandom::SeedTable.vec(), positive);
}

TEST(RandomTable, GenerateNumberContinuesTheSequence) {
    TRandom::GenerateSeed(1);
    int32_t ax = TRandom::aX;
    int32_t v = TRandom::GenerateNumber(123);
    // The result also becomes the step: with aX at 200, 201 % 123 gives 78 and aX moves on to 278,
    // not to 201.
    EXPECT_EQ(v, (ax + 1) % 123);
    EXPECT_EQ(TRandom::aX, ax + v);
}

TEST(RandomTable, OutOfRangeIndexAndZeroModulus) {
    TRandom::GenerateSeed(1);
    EXPECT_EQ(TRandom::GetNumber(1000, 10), -1);
    EXPECT_EQ(TRandom::GetNumber(-1, 10), -1);
    EXPECT_EQ(TRandom::GetNumber(0, 0), 0);
    EXPECT_EQ(TRandom::GenerateNumber(0), 0);
    // Range is shared with the seedings that follow, so it has to be put back before the next one.
    int32_t saved = TRandom::Range;
    TRandom::Range = 0;
    TRandom::GenerateSeed(5);  // never divides by zero
    EXPECT_EQ(TRandom::SeedTable[0], 0);
    TRandom::Range = saved;
    TRandom::GenerateSeed(INT_MIN);  // no positive counterpart: kept, still defined
    EXPECT_EQ(TRandom::B, INT_MIN);
    EXPECT_EQ(rem32(INT_MIN, -1), 0);
    // The remainder takes the sign of the dividend: -7 is -2 * 3 - 1.
    EXPECT_EQ(rem32(-7, 3), -1);
}

}  // namespace
}  // namespace zk
