#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/drawn.h"
#include "support/fresh_world.h"

using platform::DrawCall;

namespace {

TEST(Debris, StartsInactiveAndUnseen) {
    FreshWorld fw;
    Debris d(&fw.device(), 0.4f);
    EXPECT_FALSE(d.active);
    EXPECT_EQ(d.scale, 0.4f);
    EXPECT_EQ(d.x, 0.0f);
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

// A fragment thrown up from a shot pterodactyl flies an arc: its drawn place
// moves the same way every tick across, and a hundredth of a unit a tick
// faster downwards; it tumbles all the way at its own size, and falls until it
// is below the world, where it comes to rest and is seen no more.
TEST(Debris, FliesAnArcTumblingAndComesToRestBelowTheWorld) {
    FreshWorld fw;
    Debris d(&fw.device(), 0.4f);
    d.Burst(1, 2, 3, fw.game().random);
    d.vy = 0.1f;  // thrown up, to see it rise and fall
    std::vector<Vec3> places;
    platform::Matrix lastWorld{};
    for (int tick = 1; tick <= 1000 && d.active; ++tick) {
        fw.device().Present();
        d.Update();
        const platform::FrameRecord& f = fw.frame();
        ASSERT_EQ(f.draws.size(), 2u) << tick;
        const platform::Matrix& w = f.WorldOf(f.draws[0]);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(AxisScale(w, axis), 0.4f, 1e-5);
        // Tumbling: its up axis leans a new way every tick.
        if (tick > 1) {
            float moved = 0;
            for (int c = 0; c < 3; ++c) moved += std::fabs(w.m[1][c] - lastWorld.m[1][c]);
            EXPECT_GT(moved, 0.01f) << tick;
        }
        lastWorld = w;
        places.push_back(Origin(w));
    }
    ASSERT_FALSE(d.active);
    ASSERT_GT(places.size(), 3u);
    const float sx = places[1].x - places[0].x, sz = places[1].z - places[0].z;
    for (size_t t = 2; t < places.size(); ++t) {
        EXPECT_NEAR(places[t].x - places[t - 1].x, sx, 1e-3) << t;
        EXPECT_NEAR(places[t].z - places[t - 1].z, sz, 1e-3) << t;
        const float fall = (places[t - 1].y - places[t].y) - (places[t - 2].y - places[t - 1].y);
        EXPECT_NEAR(fall, 0.01f, 1e-3) << t;
    }
    EXPECT_GT(places[1].y, places[0].y) << "it rises first";
    // From 2, thrown up at 0.1: the n-th tick puts it at 2 + 0.1 n - 0.005 n (n - 1),
    // below -100 first on the 154th.
    EXPECT_EQ(places.size(), 154u);
    EXPECT_LT(places.back().y, -100);
    EXPECT_GE(places[places.size() - 2].y, -100);

    // At rest: nothing drawn, nothing moves, on every later tick.
    const float x = d.x, y = d.y, z = d.z;
    for (int tick = 0; tick < 20; ++tick) {
        fw.device().Present();
        d.Update();
        EXPECT_TRUE(fw.frame().draws.empty());
    }
    EXPECT_EQ(d.x, x);
    EXPECT_EQ(d.y, y);
    EXPECT_EQ(d.z, z);
}

// The solid fragment first, then its edges over it, on the very same
// triangles, so that its outline shows: light grey under dark edges, opaque.
TEST(Debris, ItsEdgesAreDrawnOverItsSolidFaces) {
    FreshWorld fw;
    Debris d(&fw.device(), 0.4f);
    d.Burst(1, 2, 3, fw.game().random);
    d.Update();
    const platform::FrameRecord& f = fw.frame();
    ASSERT_EQ(f.draws.size(), 2u);
    const DrawCall& solid = f.draws[0];
    const DrawCall& edges = f.draws[1];
    EXPECT_TRUE(SameGeometry(f, solid, edges));
    EXPECT_EQ(solid.vertices, d.vertexBuffer.get());
    EXPECT_EQ(solid.indices, d.indexBuffer.get());
    EXPECT_EQ(solid.primitiveCount, 4u) << "all four faces";
    EXPECT_EQ(f.StateOf(solid).fillMode, platform::FILL_SOLID);
    EXPECT_EQ(f.StateOf(edges).fillMode, platform::FILL_WIREFRAME);
    EXPECT_GT(Brightness(f.StateOf(solid).ambient), Brightness(f.StateOf(edges).ambient) + 200);
    EXPECT_EQ(f.StateOf(solid).materialAlpha, 1.0f);
    EXPECT_EQ(f.StateOf(edges).materialAlpha, 1.0f);
    // It leaves the device drawing lines; whatever is drawn next sets its own fill.
    EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::FillMode),
              platform::FILL_WIREFRAME);
}

}  // namespace
