#include "core/random.h"

#include <gtest/gtest.h>

#include "support/fresh_world.h"

TEST(Random, FirstValuesOfTheGamesGenerator) {
    struct Case {
        uint32_t seed;
        int first[5];
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const Case& c : cases) {
        RandomGenerator g;
        g.Seed(c.seed);
        for (int v : c.first) EXPECT_EQ(g.Next(), v) << "seed " << c.seed;
    }
    // Results stay within 0..32767 and the state wraps modulo 2^32.
    RandomGenerator g;
    g.Seed(0xFFFFFFFFu);
    for (int i = 0; i < 100000; ++i) {
        const int v = g.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

// Each game draws from its own generator, seeded with the game's seed: a
// second game side by side neither takes its numbers nor disturbs it.
TEST(Random, OneGeneratorForEachGame) {
    FreshWorld fresh(1), other(1);
    fresh.game().random.Seed(1);
    EXPECT_EQ(fresh.game().random.Next(), 41);
    EXPECT_EQ(other.game().random.Next(), 41);
    EXPECT_EQ(fresh.game().random.Next(), 18467);  // the same sequence goes on
    other.game().random.Seed(99);
    other.game().random.Next();
    EXPECT_EQ(fresh.game().random.Next(), 6334);
}
