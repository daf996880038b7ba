/*
 * Checks a fragment of debris from its burst to its end. Burst places it and takes its velocity
 * from the game's random generator; Update then moves it, tumbles it and records two draws per
 * call for as long as it is active. To predict a burst, the tests run a second generator from the
 * same state and compare both the results and the final states. Most tests never call Present, so
 * the draw counts add up over the calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/fresh_world.h"

using platform::DrawCall;

namespace {

// The buffer lengths are those of a tetrahedron: four vertices of 12 bytes, and four faces of
// three 2-byte indices.
TEST(Debris, StartsInactiveAndUnseenWithItsOwnTetrahedron) {
    FreshWorld fw;
    Debris d(&fw.device(), 0.4f);
    EXPECT_FALSE(d.active);
    EXPECT_EQ(d.scale, 0.4f);
    EXPECT_EQ(d.x, 0.0f);
    ASSERT_EQ(d.vertexBuffer->Length(), 48u);
    ASSERT_EQ(d.indexBuffer->Length(), 24u);
    EXPECT_EQ(std::memcmp(d.vertexBuffer->Data(), TetrahedronVertices().data(), 48), 0);
    EXPECT_EQ(std::memcmp(d.indexBuffer->Data(), tetrahedronIndices, 24), 0);
    d.Update();
    EXPECT_EQ(d.ticks, 1);  // the clock runs even while inactive
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_TRUE(fw.frame().draws.empty());
}

// Three draws in order: x, y (half as wide), z, each (n mod 10 - 5), slower
// for bigger fragments.
TEST(Debris, BurstVelocitiesComeFromThreeDrawsInOrder) {
    // With a scale of 0.2 the divisor 5 * scale is 1, so a component of -5 to 4 over 10 gives -0.5
    // to 0.4. Doubling the scale halves the range, and halving it doubles the range.
    struct Case {
        float scale;
        float horizontal[2], vertical[2];  // the ranges of the components
    } cases[] = {
        {0.2f, {-0.5f, 0.4f}, {-0.25f, 0.2f}},
        {0.4f, {-0.25f, 0.2f}, {-0.125f, 0.1f}},
        {0.1f, {-1.0f, 0.8f}, {-0.5f, 0.4f}},
    };
    for (const Case& c : cases) {
        FreshWorld fw(4242);
        Debris d(&fw.device(), c.scale);
        // A copy taken after the fragment is built, so it starts level with the generator that the
        // bursts will use.
        RandomGenerator r = fw.game().random;
        bool seenMin = false, seenMax = false;
        for (int burst = 0; burst < 300; ++burst) {
            d.Burst(1, 2, 3, fw.game().random);
            // The three are initialised from left to right, so they match the order x, y, z in
            // which the burst draws.
            const int a = r.Next() % 10 - 5, b = r.Next() % 10 - 5, e = r.Next() % 10 - 5;
            EXPECT_FLOAT_EQ(d.vx, a / 10.0f / (5 * c.scale)) << c.scale;
            EXPECT_FLOAT_EQ(d.vy, b / 20.0f / (5 * c.scale)) << c.scale;
            EXPECT_FLOAT_EQ(d.vz, e / 10.0f / (5 * c.scale)) << c.scale;
            for (float h : {d.vx, d.vz}) {
                // The factor moves each limit slightly away from zero, leaving room for rounding:
                // -0.5 becomes -0.50005.
                EXPECT_GE(h, c.horizontal[0] * 1.0001f);
                EXPECT_LE(h, c.horizontal[1] * 1.0001f);
            }
            EXPECT_GE(d.vy, c.vertical[0] * 1.0001f);
            EXPECT_LE(d.vy, c.vertical[1] * 1.0001f);
            seenMin |= a == -5;
            seenMax |= a == 4;
        }
        EXPECT_TRUE(seenMin && seenMax);
        // Equal states after 300 bursts mean that each took exactly three numbers; one more or
        // less would part the two sequences.
        EXPECT_EQ(fw.game().random.state, r.state);
    }
}

TEST(Debris, BurstRestartsAtThePointAndFiveGivesAZeroComponent) {
    // A state whose next three draws are all 5 modulo 10.
    uint32_t state = 1;
    // The draws are made on a copy, so state still holds the value from before them and can be
    // handed to the game's generator later.
    for (;; ++state) {
        RandomGenerator r{state};
        if (r.Next() % 10 == 5 && r.Next() % 10 == 5 && r.Next() % 10 == 5) break;
    }
    FreshWorld fw;
    Debris d(&fw.device(), 0.2f);
    d.Burst(7, 8, 9, fw.game().random);  // a first burst, flying
    // These five ticks leave a heading and a velocity that the second burst must clear, and a tick
    // count that it must keep.
    for (int tick = 0; tick < 5; ++tick) d.Update();
    fw.game().random.state = state;
    d.Burst(20, 30, 40, fw.game().random);  // the second takes it over at once
    EXPECT_TRUE(d.active);
    EXPECT_EQ(d.heading, 0.0f);
    EXPECT_EQ(d.ticks, 5);
    EXPECT_EQ(d.vx, 0.0f);
    EXPECT_EQ(d.vy, 0.0f);
    EXPECT_EQ(d.vz, 0.0f);
    for (int tick = 1; tick <= 3; ++tick) d.Update();
    // It only falls: 0, then 0.01, then 0.02.
    EXPECT_EQ(d.x, 20.0f);
    EXPECT_EQ(d.z, 40.0f);
    // The fragment moves before gravity takes 0.01 off its velocity. In the other order three
    // ticks would drop it 0.06 instead of 0.03.
    EXPECT_FLOAT_EQ(d.y, 30 - 0.03f);
    EXPECT_FLOAT_EQ(d.vy, -0.03f);
    EXPECT_FLOAT_EQ(d.heading, 0.6f);
}

TEST(Debris, StopsAfterOneLastDrawingBelowMinusOneHundred) {
    FreshWorld fw;
    Debris d(&fw.device(), 0.4f);
    d.Burst(5, -99.5f, 5, fw.game().random);
    d.vx = d.vz = 0;
    // Set after the burst, which writes random velocities. Both -99.5 and -0.5 are exact floats,
    // so the first tick lands on exactly -100.
    d.vy = -0.5f;
    d.Update();  // exactly -100 still flies
    EXPECT_EQ(d.y, -100.0f);
    EXPECT_TRUE(d.active);
    EXPECT_EQ(fw.frame().draws.size(), 2u);
    // Gravity has made the velocity -0.51, which takes the height to about -100.51.
    d.Update();  // below: drawn once more, then off
    EXPECT_LT(d.y, -100.0f);
    EXPECT_FALSE(d.active);
    EXPECT_EQ(fw.frame().draws.size(), 4u);
    const float y = d.y;
    // Once inactive, only the tick count goes on.
    d.Update();
    EXPECT_EQ(d.y, y);
    EXPECT_EQ(fw.frame().draws.size(), 4u);
    EXPECT_EQ(d.ticks, 3);
}

TEST(Debris, DrawsGreySolidThenDarkRedWiresTumbling) {
    FreshWorld fw;
    Debris d(&fw.device(), 0.4f);
    d.Burst(1, 2, 3, fw.game().random);
    // With no velocity the first tick leaves the position at (1, 2, 3), since gravity only takes
    // effect on the next one.
    d.vx = d.vy = d.vz = 0;
    d.Update();
    const auto& draws = fw.frame().draws;
    ASSERT_EQ(draws.size(), 2u);
    const uint32_t fill[2] = {platform::FILL_SOLID, platform::FILL_WIREFRAME};
    const uint32_t ambient[2] = {0xFFB4B4B4, 0xFF530000};
    using namespace platform;
    // Vectors multiply from the left, so the scale applies first and the translation last. The
    // heading is read after Update, because the draws use the value already advanced to 0.2, once
    // as it is and once negated.
    const Matrix want = MatrixMultiply(
        MatrixMultiply(MatrixMultiply(MatrixScaling(0.4f, 0.4f, 0.4f), MatrixRotationZ(d.heading)),
                       MatrixRotationY(-d.heading)),
        MatrixTranslation(1, 2, 3));
    for (int i = 0; i < 2; ++i) {
        const DrawCall& c = draws[i];
        EXPECT_TRUE(c.indexed);
        EXPECT_EQ(c.numVertices, 4u);
        EXPECT_EQ(c.primitiveCount, 4u);
        EXPECT_EQ(c.vertices, d.vertexBuffer.get());
        EXPECT_EQ(c.indices, d.indexBuffer.get());
        EXPECT_EQ(fw.frame().StateOf(c).fillMode, fill[i]);
        EXPECT_EQ(fw.frame().StateOf(c).ambient, ambient[i]);
        EXPECT_EQ(fw.frame().StateOf(c).materialAlpha, 1.0f);
        const Matrix& w = fw.frame().WorldOf(c);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(w.m[r][k], want.m[r][k]) << r << k;
    }
    EXPECT_FLOAT_EQ(d.heading, 0.2f);
    EXPECT_EQ(fw.device().GetRenderState(RenderState::FillMode), FILL_WIREFRAME);
}

}  // namespace
