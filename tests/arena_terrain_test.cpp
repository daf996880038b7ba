// Lattice addressing, the ground height under any point, and object distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arena/arena.h"
#include "support/fresh_world.h"

namespace {

const float S = std::sqrt(3.0f);

// World position of lattice coordinates (j, r), which may be fractional.
void ToWorld(double j, double r, float* x, float* z) {
    *x = static_cast<float>(j + r * 0.5);
    *z = static_cast<float>(r * S * 0.5);
}

class GeneratedTerrain : public ::testing::Test {
  protected:
    FreshWorld fresh{20240611};
    const Arena& arena() { return fresh.game().arena; }
    float LatticeHeight(int32_t j, int32_t m) {
        return arena().terrainVertices[LatticeIndex(j, m, arenaSize)].y;
    }
    // As at setup: the arena's seed is the calendar time, here the world's seed.
    void SetUp() override {
        GenerateArena(fresh.game().arena, fresh.game().random, fresh.device(), 20240611, arenaSize);
    }
};

}  // namespace

TEST(LatticeIndexing, ListedValues) {
    struct Case {
        int32_t j, m, side, index;
    } cases[] = {
        {0, 0, 129, 0},    {128, 0, 129, 128}, {0, 1, 129, 129},  {0, 128, 129, 8384},
        {1, 128, 129, -1}, {-1, 0, 129, -1},   {0, -1, 129, -1},  {32, 0, 33, 32},
        {0, 32, 33, 560},  {1, 32, 33, -1},    {16, 16, 33, 424},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LatticeIndex(c.j, c.m, c.side), c.index) << c.j << "," << c.m << "," << c.side;
    }
    EXPECT_EQ(HalfStepIndex(5, 0, 129), 2);
    EXPECT_EQ(HalfStepIndex(4, 1, 129), 131);
    EXPECT_EQ(HalfStepIndex(0, 127, 129), LatticeIndex(0, 127, 129));
}

TEST(LatticeIndexing, RowsFollowOneAnotherWithoutGaps) {
    int32_t expected = 0;
    for (int32_t m = 0; m < 129; ++m) {
        for (int32_t j = 0; j + m < 129; ++j) ASSERT_EQ(LatticeIndex(j, m, 129), expected++);
    }
    EXPECT_EQ(expected, 8385);
}

TEST_F(GeneratedTerrain, OutsideOrOnTheBorderIsOutside) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    float lx, lz, rx, rz, tx, tz;
    ToWorld(0, 10, &lx, &lz);    // on the left border line
    ToWorld(118, 10, &rx, &rz);  // on the right border line
    ToWorld(0, 128, &tx, &tz);   // the top corner
    struct Case {
        float x, z;
    } cases[] = {
        {0, 0},     {64, 0},    {128, 0},   {10, 0},     {10, -0.001f},  {50, -20},
        {-1, 5},    {200, 5},   {64, 120},  {lx, lz},    {rx, rz},       {tx, tz},
        {nan, 10},  {10, nan},  {nan, nan}, {inf, 10},   {-inf, 10},     {10, inf},
        {10, -inf}, {inf, inf}, {big, 10},  {-big, big}, {1e30f, 1e30f}, {1e-30f, -1e-30f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerrainHeight(arena(), c.x, c.z), OUTSIDE_ARENA) << c.x << "," << c.z;
}

TEST(TerrainHeightBeforeGeneration, IsOutsideEverywhere) {
    FreshWorld fresh(1);
    EXPECT_EQ(TerrainHeight(fresh.game().arena, 64, 36.95f), OUTSIDE_ARENA);
}

TEST_F(GeneratedTerrain, JustInsideTheBordersHasGround) {
    const float cases[][2] = {
        {1, 0.5f}, {64, 36.95f}, {0.01f, 0.01f}, {127.98f, 0.005f}, {64, 110.8f}};
    for (const auto& c : cases) {
        const float h = TerrainHeight(arena(), c[0], c[1]);
        EXPECT_NE(h, OUTSIDE_ARENA) << c[0] << "," << c[1];
        EXPECT_GE(h, -31.0f);
        EXPECT_LE(h, 32.5f);
    }
}

TEST_F(GeneratedTerrain, AtEveryInnerLatticePointItIsThatPointsHeight) {
    for (int32_t m = 1; m < 128; ++m) {
        for (int32_t j = 1; j + m < 128; ++j) {
            const Vec3& p = arena().terrainVertices[LatticeIndex(j, m, 129)];
            ASSERT_NEAR(TerrainHeight(arena(), p.x, p.z), p.y, 1e-4f) << j << "," << m;
        }
    }
}

// Across each kind of edge (the cell's diagonal, a row line, a column line)
// the heights on both sides meet the straight line between the edge's ends.
TEST_F(GeneratedTerrain, BothTrianglesOfAnEdgeAgree) {
    const double e = 1e-4;
    for (int32_t r0 = 1; r0 < 120; r0 += 7) {
        for (int32_t j0 = 1; j0 + r0 < 126; j0 += 5) {
            for (double t : {0.25, 0.5, 0.75}) {
                struct Edge {
                    double j, r;             // a point on the edge
                    double dj, dr;           // across it
                    int32_t aj, ar, bj, br;  // its ends; the point is a + t (b - a)
                } edges[] = {
                    {j0 + 1 - t, r0 + t, 1, 1, j0 + 1, r0, j0, r0 + 1},
                    {j0 + t, double(r0), 0, 1, j0, r0, j0 + 1, r0},
                    {double(j0), r0 + t, 1, 0, j0, r0, j0, r0 + 1},
                };
                for (const Edge& g : edges) {
                    const double want = LatticeHeight(g.aj, g.ar) +
                                        t * (LatticeHeight(g.bj, g.br) - LatticeHeight(g.aj, g.ar));
                    for (double side : {-e, e}) {
                        float x, z;
                        ToWorld(g.j + side * g.dj, g.r + side * g.dr, &x, &z);
                        ASSERT_NEAR(TerrainHeight(arena(), x, z), want, 0.005)
                            << j0 << "," << r0 << " t " << t << " side " << side;
                    }
                }
            }
        }
    }
}

TEST_F(GeneratedTerrain, TheWholePlateauIsFlat) {
    // The plateau spans columns and rows 37 to 54 with column + row at most 91.
    const float plateau = arena().plateauHeight;
    for (double r = 37; r <= 54; r += 0.37) {
        for (double j = 37; j + r <= 91; j += 0.41) {
            float x, z;
            ToWorld(j, r, &x, &z);
            ASSERT_NEAR(TerrainHeight(arena(), x, z), plateau, 0.001f) << j << "," << r;
        }
    }
    EXPECT_NEAR(TerrainHeight(arena(), 64, 36.95f), plateau, 0.001f);
}

// Random points, far and near, never read past the lattice: whatever the
// answer, it is the sentinel or a height within the terrain's bounds.
TEST_F(GeneratedTerrain, AnyPointGivesAHeightOrTheSentinel) {
    RandomGenerator g;
    g.Seed(7);
    for (int i = 0; i < 200000; ++i) {
        const float x = (g.Next() - 16384) / 100.0f + g.Next() / 32768.0f * 1e-3f;
        const float z = (g.Next() - 8000) / 200.0f;
        const float h = TerrainHeight(arena(), x, z);
        if (h != OUTSIDE_ARENA) {
            ASSERT_GE(h, -31.0f) << x << "," << z;
            ASSERT_LE(h, 32.5f) << x << "," << z;
        }
    }
}

TEST(ObjectDistance, IsZeroToItselfAndSymmetric) {
    FreshWorld fresh(1);
    GameObject a(&fresh.device(), 1, 2, 3, 0);
    GameObject b(&fresh.device(), 4, -2, 15, 1);
    EXPECT_EQ(ObjectDistance(a, a), 0.0f);
    EXPECT_EQ(ObjectDistance(a, b), 13.0f);
    EXPECT_EQ(ObjectDistance(b, a), ObjectDistance(a, b));
    GameObject c(&fresh.device(), 0.1f, 0.2f, 0.3f, 0);
    EXPECT_EQ(ObjectDistance(a, c), ObjectDistance(c, a));
    EXPECT_FLOAT_EQ(ObjectDistance(a, c), std::sqrt(0.81f + 3.24f + 7.29f));
}
