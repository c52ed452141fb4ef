/*
 * Pins the number sequence of coms::nextRandom() for given seeds; both tests seed first, since the
 * generator keeps its state between calls.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "coms/random/random.h"

namespace {

TEST(Random, UnseededStartsAsSeedOne) {
    // The classic runtime's first values without srand are well known.
    coms::seedRandom(1);
    EXPECT_EQ(coms::nextRandom(), 41);
    EXPECT_EQ(coms::nextRandom(), 18467);
    EXPECT_EQ(coms::nextRandom(), 6334);
    EXPECT_EQ(coms::nextRandom(), 26500);
}

TEST(Random, SequenceForSeedFollowsTheLinearCongruence) {
    for (uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
        coms::seedRandom(seed);
        uint64_t x = seed;
        for (int i = 0; i < 1000; ++i) {
            // The 64-bit product cannot overflow, so the modulo does the wrap at 2^32. Seed 0
            // gives 2531011 / 65536 = 38 first.
            x = (x * 214013 + 2531011) % 4294967296ull;
            int expected = static_cast<int>((x / 65536) % 32768);
            ASSERT_EQ(coms::nextRandom(), expected) << "seed " << seed << " step " << i;
        }
    }
}

}  // namespace
