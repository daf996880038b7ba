// The generated arena: lattice points, triangle list, heights, plateau, rings,
// the four buffers, the sky triangle, and reproducibility from the seed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "arena/arena.h"
#include "support/fresh_world.h"

namespace {

// Neighbouring points of a row are 1 apart, and the rows lie S / 2, about 0.866, apart in z.
const float S = std::sqrt(3.0f);

// What the game does at setup: the arena's seed is the calendar time.
void Generate(FreshWorld& fresh) {
    GenerateArena(fresh.game().arena, fresh.game().random, fresh.device(),
                  static_cast<uint32_t>(fresh.system.clock().CalendarTime()), arenaSize);
}

// The world is built with SEED and its arena generated before each test; Point turns a lattice
// column and row into the generated vertex.
class GeneratedArena : public ::testing::Test {
  protected:
    static constexpr uint32_t SEED = 1718000000;
    FreshWorld fresh{SEED};
    const Arena& arena() { return fresh.game().arena; }
    const Vec3& Point(int32_t j, int32_t m) {
        return arena().terrainVertices[LatticeIndex(j, m, arenaSize)];
    }
    void SetUp() override { Generate(fresh); }
};

// Every array the generation fills, for comparing two arenas.
struct Snapshot {
    std::vector<Vec3> terrain;
    std::vector<int32_t> directions;
    std::vector<WallPanel> walls;
    float plateau;
};

Snapshot Generate(uint32_t seed) {
    FreshWorld fresh(seed);
    fresh.game().random.Seed(seed ^ 0x5a5a5a5au);  // the arena reseeds from its seed
    Generate(fresh);
    const Arena& a = fresh.game().arena;
    return {a.terrainVertices, a.wallDirections, a.wallVertices, a.plateauHeight};
}

// Sizes are compared first, so memcmp does not read past the shorter array. A Vec3 counts 12 bytes
// and a WallPanel 60, five vertices.
bool SameBytes(const Snapshot& a, const Snapshot& b) {
    return a.terrain.size() == b.terrain.size() && a.walls.size() == b.walls.size() &&
           std::memcmp(a.terrain.data(), b.terrain.data(), a.terrain.size() * 12) == 0 &&
           a.directions == b.directions &&
           std::memcmp(a.walls.data(), b.walls.data(), a.walls.size() * 60) == 0 &&
           a.plateau == b.plateau;
}

}  // namespace

TEST_F(GeneratedArena, PointsSitOnTheLatticeWithTheCornersAtZero) {
    // Rows of 129, 128 and so on down to 1 point add up to 129 * 130 / 2 = 8385.
    ASSERT_EQ(arena().terrainVertices.size(), 8385u);
    for (int32_t m = 0; m < 129; ++m) {
        for (int32_t j = 0; j + m < 129; ++j) {
            // Each row up shifts half a unit right: point (2, 3) has x = 2 + 1.5 = 3.5 and z = 3 *
            // 0.866, about 2.598.
            ASSERT_EQ(Point(j, m).x, static_cast<float>(j + 0.5 * m)) << j << "," << m;
            ASSERT_EQ(Point(j, m).z, static_cast<float>(S * (m * 0.5))) << j << "," << m;
        }
    }
    EXPECT_EQ(Point(0, 0).y, 0.0f);
    EXPECT_EQ(Point(128, 0).y, 0.0f);
    EXPECT_EQ(Point(0, 128).y, 0.0f);
}

// The first midpoints of the two coarsest levels, worked out from the
// generator by hand: three draws are thrown away, then one draw per point.
TEST_F(GeneratedArena, CoarseMidpointsTakeTheirDrawsInVisitingOrder) {
    RandomGenerator g;
    g.Seed(SEED);
    for (int i = 0; i < 3; ++i) g.Next();
    // The average of the two ends plus an offset: for w = 128 a draw of 0 gives -16 and one of
    // 32767 gives +16, for w = 64 the range is -8 to +8.
    auto mid = [&g](double a, double b, int w) {
        const double r = g.Next();
        return static_cast<float>((a + b) / 2 + r / 32767 * w * 0.25 - w / 8);
    };
    // Each call uses up one draw, so these six lines must stay in this order.
    const float h64_0 = mid(0, 0, 128);   // the bottom edge
    const float h0_64 = mid(0, 0, 128);   // the left edge
    const float h64_64 = mid(0, 0, 128);  // the right edge
    const float h32_0 = mid(0, h64_0, 64);
    const float h96_0 = mid(h64_0, 0, 64);
    const float h32_64 = mid(h0_64, h64_64, 64);
    EXPECT_EQ(Point(64, 0).y, h64_0);
    EXPECT_EQ(Point(0, 64).y, h0_64);
    EXPECT_EQ(Point(64, 64).y, h64_64);
    EXPECT_EQ(Point(32, 0).y, h32_0);
    EXPECT_EQ(Point(96, 0).y, h96_0);
    EXPECT_EQ(Point(32, 64).y, h32_64);
}

TEST_F(GeneratedArena, PlateauIsFlatAndTheLastRingPointBlendsIntoIt) {
    const float plateau = arena().plateauHeight;
    int count = 0;
    // The plateau is a triangle of 18 points a side, from (37, 37) to where column + row is 91: 18
    // * 19 / 2 = 171 points.
    for (int32_t q = 0; q <= 17; ++q) {
        for (int32_t p = 0; p + q <= 17; ++p, ++count) {
            ASSERT_EQ(Point(37 + p, 37 + q).y, plateau) << p << "," << q;
        }
    }
    EXPECT_EQ(count, 171);
    // The outer ring ends where it began, at (33, 33), and nothing moves after it.
    const double around = static_cast<double>(Point(33, 34).y) + Point(34, 33).y + Point(32, 34).y +
                          Point(32, 33).y + Point(33, 32).y + Point(34, 32).y;
    // Seven equal parts: the six neighbours at their final heights and the plateau height. The sum
    // runs in double and is rounded to float once, because the comparison is exact.
    EXPECT_EQ(Point(33, 33).y, static_cast<float>((around + plateau) / 7));
}

TEST(GeneratedArenaHeights, StayWithinTheBoundsOfTheLevels) {
    for (uint32_t seed : {0u, 1u, 77u, 4000000000u}) {
        FreshWorld fresh(seed);
        Generate(fresh);
        for (const Vec3& p : fresh.game().arena.terrainVertices) {
            // In the midpoint formula above w halves from 128 to 2, and w / 8 in integers is 16,
            // 8, 4, 2, 1, 0, 0, so the lowest sum is -31. The highest adds w / 4 - w / 8 per
            // level: 16 + 8 + 4 + 2 + 1 + 1 + 0.5 = 32.5.
            ASSERT_GE(p.y, -31.0f) << seed;
            ASSERT_LE(p.y, 32.5f) << seed;
        }
    }
}

TEST_F(GeneratedArena, TriangleListRunsRowByRowClockwise) {
    const platform::IndexBuffer& ib = *arena().terrainIndexBuffer;
    // There are 128 * 128 triangles of three 16-bit indices: 16384 * 3 * 2 = 98304 bytes.
    ASSERT_EQ(ib.Length(), 98304u);
    const uint16_t* idx = reinterpret_cast<const uint16_t*>(ib.Data());
    size_t n = 0;
    for (int32_t m = 0; m <= 127; ++m) {
        // Row m has 128 - m triangles pointing up and 127 - m pointing down between them: 255 in
        // row 0, 1 in row 127.
        const int32_t count = 255 - 2 * m;
        for (int32_t k = 0; k < count; ++k, n += 3) {
            const int32_t t = k / 2;
            int32_t want[3];
            // Even k points up and odd k down: in row 0, triangle 0 is 0, 129, 1 and triangle 1 is
            // 1, 129, 130.
            if (k % 2 == 0) {
                want[0] = LatticeIndex(t, m, 129);
                want[1] = LatticeIndex(t, m + 1, 129);
                want[2] = LatticeIndex(t + 1, m, 129);
            } else {
                want[0] = LatticeIndex(t + 1, m, 129);
                want[1] = LatticeIndex(t, m + 1, 129);
                want[2] = LatticeIndex(t + 1, m + 1, 129);
            }
            for (int c = 0; c < 3; ++c) {
                ASSERT_GE(want[c], 0);
                ASSERT_EQ(idx[n + c], want[c]) << "row " << m << " triangle " << k;
                ASSERT_LE(idx[n + c], 8384);
            }
            const Vec3& a = arena().terrainVertices[idx[n]];
            const Vec3& b = arena().terrainVertices[idx[n + 1]];
            const Vec3& c = arena().terrainVertices[idx[n + 2]];
            // Seen from above (+y) with +x right and +z up the page, clockwise is
            // a negative signed area.
            const float area = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
            // For the first triangle, (0, 0), (0.5, 0.866), (1, 0), the value is 0.5 * 0 - 0.866 *
            // 1 = -0.866.
            ASSERT_LT(area, 0) << "row " << m << " triangle " << k;
        }
    }
    EXPECT_EQ(n, 49152u);
    // The last row is the single triangle at the top corner.
    EXPECT_EQ(idx[n - 3], LatticeIndex(0, 127, 129));
    // The corner (0, 128) is the last of the 8385 points, so its index is 8384.
    EXPECT_EQ(idx[n - 2], 8384);
    EXPECT_EQ(idx[n - 1], LatticeIndex(1, 127, 129));
}

TEST_F(GeneratedArena, BuffersAreCreatedInOrderAndHoldTheArrays) {
    const Arena& a = arena();
    // A missing buffer must stop the test here, since the lines below dereference all four.
    ASSERT_TRUE(a.terrainVertexBuffer && a.terrainIndexBuffer && a.wallVertexBuffer &&
                a.skyVertexBuffer);
    EXPECT_LT(a.terrainVertexBuffer->Id(), a.terrainIndexBuffer->Id());
    EXPECT_LT(a.terrainIndexBuffer->Id(), a.wallVertexBuffer->Id());
    EXPECT_LT(a.wallVertexBuffer->Id(), a.skyVertexBuffer->Id());

    // The lengths are 8385 points of 12 bytes, 561 panels of 60 and 3 vertices of 12.
    EXPECT_EQ(a.terrainVertexBuffer->Length(), 100620u);
    EXPECT_EQ(a.wallVertexBuffer->Length(), 33660u);
    EXPECT_EQ(a.skyVertexBuffer->Length(), 36u);
    for (const platform::VertexBuffer* b :
         {a.terrainVertexBuffer.get(), a.wallVertexBuffer.get(), a.skyVertexBuffer.get()}) {
        EXPECT_EQ(b->Fvf(), platform::FVF_XYZ);
        EXPECT_EQ(b->Version(), 1u) << "filled exactly once";
    }
    EXPECT_EQ(a.terrainIndexBuffer->Version(), 1u);

    EXPECT_EQ(std::memcmp(a.terrainVertexBuffer->Data(), a.terrainVertices.data(), 100620), 0);
    EXPECT_EQ(std::memcmp(a.wallVertexBuffer->Data(), a.wallVertices.data(), 33660), 0);
    const std::array<Vec3, 3> sky = SkyTriangle();
    EXPECT_EQ(std::memcmp(a.skyVertexBuffer->Data(), sky.data(), 36), 0);
}

TEST_F(GeneratedArena, SkyTriangleIsTheUnitTriangle) {
    // Three points on the unit circle, 120 degrees apart: 0.866025 squared plus 0.5 squared is 1.
    const float want[3][3] = {{0.866025f, 0, -0.5f}, {0, 0, 1}, {-0.866025f, 0, -0.5f}};
    const std::array<Vec3, 3> skyTriangle = SkyTriangle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(skyTriangle[i].x, want[i][0], 1e-6) << i;
        EXPECT_EQ(skyTriangle[i].y, 0.0f) << i;
        EXPECT_NEAR(skyTriangle[i].z, want[i][2], 1e-6) << i;
    }
    EXPECT_EQ(skyTriangle[1].x, 0.0f);
    const Vec3* inBuffer = reinterpret_cast<const Vec3*>(arena().skyVertexBuffer->Data());
    EXPECT_EQ(inBuffer[2].x, skyTriangle[2].x);
}

TEST(GeneratedArenaSeeds, SameSeedSameArenaAndAnotherSeedAnother) {
    const Snapshot a = Generate(42);
    const Snapshot b = Generate(42);
    const Snapshot c = Generate(43);
    EXPECT_TRUE(SameBytes(a, b));
    EXPECT_FALSE(SameBytes(a, c));
    // A single difference is enough to fail SameBytes; these two checks demand that the heights
    // and the wall directions each change with the seed.
    EXPECT_NE(std::memcmp(a.terrain.data(), c.terrain.data(), a.terrain.size() * 12), 0);
    EXPECT_NE(a.directions, c.directions);
}
