// The wall maze: the border loop, the open centre, no small enclosures, and
// panels standing on the final ground.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "arena/arena.h"
#include "arena/wall_maze.h"
#include "support/fresh_world.h"

namespace {

// Every fourth point of the 129-point fine lattice is a wall point: 4 * 32 = 128, so both lattices
// share their corners.
constexpr int32_t SIDE = 33;
// Column and row step of each direction; d and d + 3 are opposite, as 0 = (1, 0) and 3 = (-1, 0).
const int32_t DU[6] = {1, 0, -1, -1, 0, 1};
const int32_t DV[6] = {0, 1, 1, 0, -1, -1};

bool InCentre(int32_t u, int32_t v) {
    // A triangle of six points a side with corners (9, 9), (14, 9) and (9, 14), 21 points in all.
    return u >= 9 && v >= 9 && u + v <= 23;
}

// Follows the walls from (u, v) for at most `limit` steps; the step count at
// which the walk is first back at the start, or 0 (also for a point without a wall).
int32_t LoopLength(const std::vector<int32_t>& dirs, int32_t u, int32_t v, int32_t limit) {
    if (dirs[LatticeIndex(u, v, SIDE)] < 0) return 0;
    int32_t cu = u, cv = v;
    for (int32_t s = 1; s <= limit; ++s) {
        const int32_t d = dirs[LatticeIndex(cu, cv, SIDE)];
        // At a point without a wall the walk stays put until the limit runs out, and the result is
        // 0.
        if (d >= 0) {
            cu += DU[d];
            cv += DV[d];
            if (LatticeIndex(cu, cv, SIDE) < 0) return -1;  // walked off the lattice
        }
        // Only the start is compared, so a walk that runs into a loop elsewhere gives 0. Calling
        // this for every point still finds each loop of up to `limit` walls, from its own points.
        if (cu == u && cv == v) return s;
    }
    return 0;
}

// Each test runs on an arena generated afresh from the seed parameter; Direction reads the coarse
// wall lattice and Fine the terrain lattice.
class Maze : public ::testing::TestWithParam<uint32_t> {
  protected:
    FreshWorld fresh{GetParam()};
    const Arena& arena() { return fresh.game().arena; }
    int32_t Direction(int32_t u, int32_t v) {
        return arena().wallDirections[LatticeIndex(u, v, SIDE)];
    }
    const Vec3& Fine(int32_t j, int32_t m) {
        return arena().terrainVertices[LatticeIndex(j, m, arenaSize)];
    }
    // As at setup: the arena's seed is the calendar time, here the parameter.
    void SetUp() override {
        GenerateArena(fresh.game().arena, fresh.game().random, fresh.device(), GetParam(),
                      arenaSize);
    }
};

}  // namespace

TEST_P(Maze, BorderIsOneClosedLoopOfNinetySixWalls) {
    ASSERT_EQ(arena().wallDirections.size(), 561u);
    // The loop runs right along row 0, up the slanted edge and down column 0, 32 walls each. A
    // corner belongs to the edge that leaves it, so (32, 0) has 2 and (0, 32) has 4.
    for (int32_t u = 0; u < 32; ++u) EXPECT_EQ(Direction(u, 0), 0) << u;
    EXPECT_EQ(Direction(32, 0), 2);
    for (int32_t u = 1; u <= 32; ++u) EXPECT_EQ(Direction(u, 32 - u), 2) << u;
    for (int32_t v = 1; v <= 32; ++v) EXPECT_EQ(Direction(0, v), 4) << v;
    EXPECT_EQ(LoopLength(arena().wallDirections, 0, 0, 200), 96);
}

TEST_P(Maze, OnlyTheCentreAroundTheGuideIsOpen) {
    int open = 0;
    for (int32_t v = 0; v < SIDE; ++v) {
        for (int32_t u = 0; u + v < SIDE; ++u) {
            const int32_t d = Direction(u, v);
            if (!InCentre(u, v)) {
                EXPECT_TRUE(d >= 0 && d <= 5) << u << "," << v << " has " << d;
                continue;
            }
            ++open;
            EXPECT_EQ(d, -1) << u << "," << v;
            // A point without a wall still has a panel: its five vertices coincide one below the
            // ground, so it has no area.
            const WallPanel& p = arena().wallVertices[LatticeIndex(u, v, SIDE)];
            const Vec3& ground = Fine(4 * u, 4 * v);
            for (const Vec3& c : p.v) {
                EXPECT_EQ(c.x, ground.x);
                EXPECT_EQ(c.y, ground.y - 1);
                EXPECT_EQ(c.z, ground.z);
            }
        }
    }
    EXPECT_EQ(open, 21);
}

TEST_P(Maze, NoWallLoopOfThreeToTwentySteps) {
    const std::vector<int32_t>& dirs = arena().wallDirections;
    for (int32_t v = 0; v < SIDE; ++v) {
        for (int32_t u = 0; u + v < SIDE; ++u) {
            // The border's 96 walls exceed the limit and give 0; a 2 means two walls facing each
            // other.
            const int32_t n = LoopLength(dirs, u, v, 20);
            ASSERT_GE(n, 0) << u << "," << v << " leads off the lattice";
            EXPECT_TRUE(n == 0 || n == 2) << u << "," << v << " closes a loop of " << n;
        }
    }
}

TEST_P(Maze, PanelsStandThreeTallFromOneBelowTheGround) {
    for (int32_t v = 0; v < SIDE; ++v) {
        for (int32_t u = 0; u + v < SIDE; ++u) {
            const int32_t d = Direction(u, v);
            if (d < 0) continue;
            const WallPanel& p = arena().wallVertices[LatticeIndex(u, v, SIDE)];
            const Vec3& a = Fine(4 * u, 4 * v);
            const Vec3& b = Fine(4 * (u + DU[d]), 4 * (v + DV[d]));
            // Bottom and top at the wall's own point, bottom and top at the next, then the first
            // top again. The height is written as - 1 + 3 because the comparison is exact and + 2
            // could round differently.
            const Vec3 want[5] = {{a.x, a.y - 1, a.z},
                                  {a.x, a.y - 1 + 3, a.z},
                                  {b.x, b.y - 1, b.z},
                                  {b.x, b.y - 1 + 3, b.z},
                                  {a.x, a.y - 1 + 3, a.z}};
            for (int i = 0; i < 5; ++i) {
                ASSERT_EQ(p.v[i].x, want[i].x) << u << "," << v << " V" << i;
                ASSERT_EQ(p.v[i].y, want[i].y) << u << "," << v << " V" << i;
                ASSERT_EQ(p.v[i].z, want[i].z) << u << "," << v << " V" << i;
            }
        }
    }
}

// The four TEST_P tests run once per seed, up to 4294967295, the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(Seeds, Maze, ::testing::Values(1u, 31337u, 1718000000u, 4294967295u));

// A three-wall triangle is broken by re-rolling its first point, one draw per
// try, until the walk no longer comes back; two walls facing each other stay.
TEST(MazeEnclosures, ReRollsTheFirstPointOfASmallLoopUntilItOpens) {
    FreshWorld fresh(5);
    Arena& arena = fresh.game().arena;
    // Starting from no walls leaves the border and the two loops planted below as the only ones a
    // walk can meet.
    arena.wallDirections.assign(561, -1);
    for (int32_t v = 0; v < SIDE; ++v) {
        for (int32_t u = 0; u + v < SIDE; ++u) {
            int32_t& d = arena.wallDirections[LatticeIndex(u, v, SIDE)];
            if (v == 0 && u < 32)
                d = 0;
            else if (u + v == 32 && u > 0)
                d = 2;
            else if (u == 0 && v > 0)
                d = 4;
        }
    }
    auto at = [&arena](int32_t u, int32_t v) -> int32_t& {
        return arena.wallDirections[LatticeIndex(u, v, SIDE)];
    };
    at(5, 5) = 0;   // to (6, 5)
    at(6, 5) = 2;   // to (5, 6)
    at(5, 6) = 4;   // back to (5, 5)
    at(20, 3) = 0;  // faces (21, 3)
    at(21, 3) = 3;  // faces (20, 3)
    const std::vector<int32_t> before = arena.wallDirections;

    // Drive the generator so that the first re-rolls give 0 again (the same
    // loop) before anything else comes up.
    RandomGenerator g;
    uint32_t state = 0;
    for (uint32_t s = 1;; ++s) {
        g.Seed(s);
        if (g.Next() % 6 == 0 && g.Next() % 6 == 0) {
            state = s;
            break;
        }
    }
    // The search has used up draws, so g is seeded again to replay the sequence from its start.
    g.Seed(state);
    int draws = 0;
    int32_t expected;
    // The expected direction is the first draw that is not 0. Direction 1 would count too: (5, 5)
    // then faces (5, 6), whose wall points back, which is a permitted loop of two.
    do {
        expected = g.Next() % 6;
        ++draws;
    } while (expected == 0);
    ASSERT_GE(draws, 3);
    fresh.game().random.Seed(state);

    RemoveSmallEnclosures(arena, fresh.game().random, arenaSize);

    EXPECT_EQ(at(5, 5), expected);
    // Both generators started from the same seed and g has made exactly `draws` draws since, so
    // the states match when the removal drew as many.
    EXPECT_EQ(fresh.game().random.state, g.state) << "one draw per re-roll, nothing else";
    EXPECT_EQ(at(20, 3), 0);
    EXPECT_EQ(at(21, 3), 3);
    for (size_t i = 0; i < before.size(); ++i) {
        if (static_cast<int32_t>(i) != LatticeIndex(5, 5, SIDE)) {
            EXPECT_EQ(arena.wallDirections[i], before[i]) << i;
        }
    }
    for (int32_t v = 0; v < SIDE; ++v) {
        for (int32_t u = 0; u + v < SIDE; ++u) {
            const int32_t n = LoopLength(arena.wallDirections, u, v, 20);
            EXPECT_TRUE(n == 0 || n == 2) << u << "," << v;
        }
    }
}

TEST(MazeSteps, NeighboursFollowTheSixDirections) {
    const std::pair<int32_t, int32_t> want[6] = {{11, 10}, {10, 11}, {9, 11},
                                                 {9, 10},  {10, 9},  {11, 9}};
    for (int32_t d = 0; d < 6; ++d) {
        EXPECT_EQ(WallNeighbourIndex(10, 10, d, SIDE),
                  LatticeIndex(want[d].first, want[d].second, SIDE))
            << d;
    }
    // Direction -1 means no wall and leaves the point where it is.
    EXPECT_EQ(WallNeighbourIndex(10, 10, -1, SIDE), LatticeIndex(10, 10, SIDE));
    EXPECT_EQ(WallNeighbourIndex(0, 0, 3, SIDE), 0) << "no step off the lattice";
}
