#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/drawn.h"
#include "support/fresh_world.h"

using platform::DrawCall;

namespace {

// The guide and the pellet take the device in their constructors, so fw has to be declared before
// them. Members are destroyed in reverse order, which also keeps the device alive until both are
// gone.
struct PelletTest : ::testing::Test {
    FreshWorld fw;
    Guide guide{&fw.device(), 10, 5, 20, 0};
    Player player{50, 2, 60, 0, 0};
    Pellet pellet{&fw.device(), 0, 0, 0, 0};

    // Sets state and velocity only. Position, homing target and tick counter keep their old
    // values, so a test that cares about them sets them itself.
    void Fire(float vx, float vy, float vz) {
        pellet.state = PelletState::Fired;
        pellet.vx = vx;
        pellet.vy = vy;
        pellet.vz = vz;
    }
    void Update() { pellet.Update(player, guide); }
};

TEST_F(PelletTest, StartsDormant) {
    EXPECT_EQ(pellet.state, PelletState::Dormant);
    EXPECT_EQ(pellet.homingDistance, 0.0f);
}

// A target d ahead along +x adds a pull of the gain for d; a target within
// six units also holds gravity off for the tick.
TEST_F(PelletTest, HomingGainDependsOnDistanceAndNearTargetsSuspendGravity) {
    // The rows pin the edges of the gain steps: 1.99 still gives 0.18 while 2 gives 0.12, and from
    // 4 on the gain stays 0.06. A distance of 0 means no target, so that row has no pull and keeps
    // gravity, although it is the nearest of them.
    struct Case {
        float d;
        double gain;
        bool gravity;
    } cases[] = {
        {0, 0, true},     {1.99f, 0.18, false}, {2, 0.12, false}, {2.5f, 0.12, false},
        {3, 0.08, false}, {4, 0.06, false},     {6, 0.06, false}, {6.5f, 0.06, true},
    };
    for (const Case& c : cases) {
        pellet.SetPosition(0, 0, 0, 0);
        Fire(0, 0, 0);
        pellet.homingX = c.d;
        pellet.homingY = 0;
        pellet.homingZ = 0;
        pellet.homingDistance = c.d;
        Update();
        EXPECT_FLOAT_EQ(pellet.vx, static_cast<float>(c.gain)) << c.d;
        EXPECT_FLOAT_EQ(pellet.x, static_cast<float>(c.gain)) << c.d;  // moved by the pull
        EXPECT_EQ(pellet.vz, 0.0f) << c.d;
        EXPECT_FLOAT_EQ(pellet.vy, c.gravity ? -0.01f : 0.0f) << c.d;
        EXPECT_EQ(pellet.y, 0.0f) << c.d;  // gravity comes after the move
        // Update clears the distance, so a target counts for a single tick and has to be set again
        // before the next one.
        EXPECT_EQ(pellet.homingDistance, 0.0f) << c.d;
    }
}

TEST_F(PelletTest, PullPointsAtTheTargetWhateverItsDirection) {
    Fire(0, 0, 0);
    pellet.SetPosition(1, 2, 3, 0);
    pellet.homingX = 1 + 3;
    pellet.homingY = 2 - 4;
    pellet.homingZ = 3;
    pellet.homingDistance = 5;
    Update();
    EXPECT_FLOAT_EQ(pellet.vx, 0.06f * 3 / 5);
    EXPECT_FLOAT_EQ(pellet.vy, 0.06f * -4 / 5);
}

TEST_F(PelletTest, SpeedIsLimitedToPointSevenBeforeTheMove) {
    // The limit scales the whole vector and keeps its direction: (0, 0.48, 0.64) has length 0.8,
    // and times 0.7 / 0.8 it becomes (0, 0.42, 0.56). In the last row the pull at distance 1 is
    // 0.18, so 0.6 grows to 0.78 before it is cut to 0.7.
    struct Case {
        const char* name;
        float v[3];
        float homing;  // a target this far ahead along +x, 0 for none
        float moved[3];
    } cases[] = {
        {"exactly 0.7 is kept", {0.7f, 0, 0}, 0, {0.7f, 0, 0}},
        {"0.8 becomes 0.7", {0.8f, 0, 0}, 0, {0.7f, 0, 0}},
        {"0.8 diagonal becomes 0.7", {0, 0.48f, 0.64f}, 0, {0, 0.42f, 0.56f}},
        {"the pull is added first", {0.6f, 0, 0}, 1, {0.7f, 0, 0}},
    };
    for (const Case& c : cases) {
        pellet.SetPosition(0, 0, 0, 0);
        Fire(c.v[0], c.v[1], c.v[2]);
        pellet.homingX = c.homing;
        pellet.homingY = pellet.homingZ = 0;
        pellet.homingDistance = c.homing;
        Update();
        EXPECT_FLOAT_EQ(pellet.x, c.moved[0]) << c.name;
        EXPECT_FLOAT_EQ(pellet.y, c.moved[1]) << c.name;
        EXPECT_FLOAT_EQ(pellet.z, c.moved[2]) << c.name;
        // vy is left out here because gravity has already changed it after the move in the rows
        // without a target.
        EXPECT_FLOAT_EQ(pellet.vx, c.moved[0]) << c.name;
        EXPECT_FLOAT_EQ(pellet.vz, c.moved[2]) << c.name;
    }
    // A kept speed is left bit for bit as it was.
    pellet.SetPosition(0, 0, 0, 0);
    Fire(0.7f, 0, 0);
    Update();
    EXPECT_EQ(pellet.vx, 0.7f);
}

TEST_F(PelletTest, AShotWithoutTargetFallsUnderGravity) {
    Fire(0.5f, 0, 0);
    for (int tick = 1; tick <= 3; ++tick) Update();
    EXPECT_FLOAT_EQ(pellet.vy, -0.03f);
    // Each move uses the velocity from before that tick's gravity, so the three moves are 0, -0.01
    // and -0.02.
    EXPECT_FLOAT_EQ(pellet.y, -0.01f - 0.02f);
    EXPECT_FLOAT_EQ(pellet.x, 1.5f);
    EXPECT_FLOAT_EQ(pellet.vx, 0.5f);
}

// The return, counted from the first update after it began (e = 1).
TEST_F(PelletTest, ReturnRisesOutOfTheGuideGlidesAndLands) {
    // From e = 80 the pellet drops one unit a tick from height 15, so at e = 93 it is at 2. It
    // lands only when its height is below dropY: 2 is not below 2, but it is below 2.5.
    struct Case {
        float dropY;
        int landsAt;  // e of the landing tick
    } cases[] = {
        {2, 94},  // at e = 93 the height equals dropY: one more tick in the air
        {2.5f, 93},
    };
    for (const Case& c : cases) {
        // This spot has no effect on the path, as the first update already puts the pellet at the
        // guide.
        pellet.SetPosition(-5, -5, -5, 0);
        pellet.state = PelletState::Returning;
        pellet.ticks = 300;
        // The age e is ticks minus returnStart. With both at 300 the next update has e = 1.
        pellet.returnStart = 300;
        pellet.dropX = 30;
        pellet.dropY = c.dropY;
        pellet.dropZ = 40;
        // Up to e = 20 the pellet stays at the guide, then climbs half a unit a tick to 10 above
        // it at e = 40. The glide to the drop point takes 40 ticks: at e = 79 x is 10 + 20 * 39 /
        // 40 = 29.5.
        struct Seen {
            int e;
            float x, y, z;
        } seen[] = {
            {1, 10, 5, 20},      {19, 10, 5, 20},  {20, 10, 5, 20},
            {39, 10, 14.5f, 20}, {40, 10, 15, 20}, {79, 29.5f, 15, 39.5f},
            {80, 30, 15, 40},    {81, 30, 14, 40}, {93, 30, 2, 40},
        };
        // Walks through seen in step with e, so its rows must be in rising order. With dropY 2.5
        // the loop ends at e = 92 and the last row is not reached.
        int next = 0;
        for (int e = 1; e < c.landsAt; ++e) {
            Update();
            EXPECT_EQ(pellet.state, PelletState::Returning) << c.dropY << " e " << e;
            if (next < 9 && seen[next].e == e) {
                EXPECT_FLOAT_EQ(pellet.x, seen[next].x) << "e " << e;
                EXPECT_FLOAT_EQ(pellet.y, seen[next].y) << "e " << e;
                EXPECT_FLOAT_EQ(pellet.z, seen[next].z) << "e " << e;
                ++next;
            }
        }
        Update();
        EXPECT_EQ(pellet.state, PelletState::OnGround) << c.dropY;
        // The landing tick sets the height to dropY itself, not to the lower height the fall would
        // have given.
        EXPECT_EQ(pellet.y, c.dropY);
        EXPECT_EQ(pellet.x, 30.0f);
        EXPECT_EQ(pellet.z, 40.0f);
        for (int tick = 0; tick < 5; ++tick) Update();  // lying still
        EXPECT_EQ(pellet.y, c.dropY);
        EXPECT_EQ(pellet.x, 30.0f);
    }
}

// During the climb the position is worked out afresh from where the guide is now. At e = 26 the
// pellet is (26 - 20) * 0.5 = 3 above the guide's new height of 6.
TEST_F(PelletTest, TheReturnFollowsAMovingGuide) {
    pellet.state = PelletState::Returning;
    pellet.returnStart = pellet.ticks;
    for (int e = 1; e <= 25; ++e) Update();
    guide.SetPosition(11, 6, 21, 0);
    Update();  // e = 26
    EXPECT_EQ(pellet.x, 11.0f);
    EXPECT_EQ(pellet.y, 6 + 3.0f);
    EXPECT_EQ(pellet.z, 21.0f);
}

TEST_F(PelletTest, CarriedPelletsCircleThePlayerAThirdOfATurnApart) {
    for (int32_t slot = 0; slot < 3; ++slot) {
        pellet.state = CarriedIn(slot);
        pellet.ticks = 9;
        pellet.y = 7;
        // Update counts the tick before it uses it, so a pellet set to 9 is placed for 10. For
        // slot 0 the angle is then 2 * pi / 3 + 2, about 4.09, which puts x near 49.42.
        for (int32_t t = 10; t <= 11; ++t) {
            Update();
            const double a = (slot + 1) * 2 * std::numbers::pi / 3 + t / 5.0;
            EXPECT_NEAR(pellet.x, 50 + std::cos(a), 1e-5) << slot << " " << t;
            EXPECT_NEAR(pellet.z, 60 + std::sin(a), 1e-5) << slot << " " << t;
            EXPECT_EQ(pellet.y, 7.0f);
            EXPECT_NEAR(std::hypot(pellet.x - 50, pellet.z - 60), 1, 1e-5);
        }
    }
}

TEST_F(PelletTest, DormantPelletOnlySpins) {
    pellet.SetPosition(10, 5, 20, 0);
    for (int tick = 0; tick < 3; ++tick) Update();
    EXPECT_EQ(pellet.state, PelletState::Dormant);
    EXPECT_EQ(pellet.x, 10.0f);
    EXPECT_EQ(pellet.y, 5.0f);
    EXPECT_EQ(pellet.z, 20.0f);
    EXPECT_FLOAT_EQ(pellet.heading, 0.3f);
    EXPECT_EQ(pellet.ticks, 3);
}

// Both passes show its whole tetrahedron where it is, a fifth of a unit to
// the model's unit: dark edges and a bright body. Carried ones are seen
// through; fired ones tumble, the others stay upright, turning on the spot.
TEST_F(PelletTest, DrawsEdgesAndBodySeeThroughWhileCarriedTumblingWhileFired) {
    struct Case {
        PelletState state;
        bool carried, tumbling;
    } cases[] = {{PelletState::Dormant, false, false},
                 {PelletState::OnGround, false, false},
                 {PelletState::Fired, false, true},
                 {PelletState::InSlot2, true, false}};
    for (const Case& c : cases) {
        const int state = static_cast<int>(c.state);
        fw.device().Present();
        pellet.SetPosition(3, 4, 5, 0.7f);
        pellet.state = c.state;
        pellet.Draw();
        const platform::FrameRecord& f = fw.frame();
        ASSERT_EQ(f.draws.size(), 2u);
        const DrawCall& edges = f.draws[0];
        const DrawCall& body = f.draws[1];
        EXPECT_TRUE(SameGeometry(f, edges, body)) << state;
        EXPECT_EQ(body.vertices, pellet.vertexBuffer.get());
        EXPECT_EQ(body.indices, pellet.indexBuffer.get());
        EXPECT_EQ(body.primitiveCount, 4u) << "all four faces";
        EXPECT_EQ(f.StateOf(edges).fillMode, platform::FILL_WIREFRAME);
        EXPECT_EQ(f.StateOf(body).fillMode, platform::FILL_SOLID);
        EXPECT_GT(Brightness(f.StateOf(body).ambient), Brightness(f.StateOf(edges).ambient) + 300);
        for (const DrawCall& d : f.draws) {
            EXPECT_EQ(f.StateOf(d).materialAlpha < 1, c.carried) << state;
            EXPECT_GT(f.StateOf(d).materialAlpha, 0) << state;
        }
        const platform::Matrix& w = f.WorldOf(body);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(AxisScale(w, axis), 0.2f, 1e-6) << state;
        EXPECT_FLOAT_EQ(Origin(w).x, 3) << state;
        EXPECT_FLOAT_EQ(Origin(w).y, 4) << state;
        EXPECT_FLOAT_EQ(Origin(w).z, 5) << state;
        // Upright: the model's up stays straight up.
        const bool upright = std::fabs(w.m[1][0]) < 1e-6 && std::fabs(w.m[1][2]) < 1e-6;
        EXPECT_EQ(upright, !c.tumbling) << state;
        if (upright) {
            const Vec3 ahead = InWorld({1, 0, 0}, w);  // turned to its heading
            EXPECT_NEAR(ahead.x - 3, 0.2f * std::cos(0.7f), 1e-6) << state;
            EXPECT_NEAR(ahead.z - 5, 0.2f * std::sin(0.7f), 1e-6) << state;
        }
    }
}

}  // namespace
