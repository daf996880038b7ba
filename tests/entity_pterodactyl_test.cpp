/*
 * Runs a pterodactyl tick by tick and checks its wing flap, steering, flight and drawing, which a
 * single Update call carries out together. An idle one draws a random number each tick to decide
 * whether to flap, so the tests set the generator's state beforehand to force or prevent a flap.
 * The wings are animated by writing into the creature's own mesh, and the tests read the vertices
 * back from there. Steering cases build a separate world each, while the other tests share a
 * fixture whose target lies straight ahead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "data/pterodactyl_mesh.h"
#include "support/fresh_world.h"

using platform::DrawCall;

namespace {

// A generator state whose next draw gives rand() % 30 == 0 exactly when `flap`.
uint32_t StateFor(bool flap) {
    // Tries seeds upwards from 1 on a throwaway generator and returns the state from before the
    // draw, so the caller's next draw gives the wanted result. The loop ends only when it finds
    // such a seed.
    for (uint32_t s = 1;; ++s) {
        RandomGenerator r{s};
        if ((r.Next() % 30 == 0) == flap) return s;
    }
}

struct PterodactylTest : ::testing::Test {
    FreshWorld fw;
    Pterodactyl ptero{&fw.device(), 50, 10, 50, 0};

    PterodactylTest() {
        ptero.targetX = 1000;  // far ahead: no steering
        ptero.targetZ = 50;
    }
    // Views the mesh's raw bytes as positions, which holds only while a vertex is nothing but
    // three floats. The wings are the six vertices from index 15 on.
    const Vec3* Vertices() const {
        return reinterpret_cast<const Vec3*>(ptero.mesh->Vertices().Data());
    }
};

TEST_F(PterodactylTest, MeshIsCopiedWholeIntoOneSubset) {
    const platform::Mesh& m = *ptero.mesh;
    ASSERT_EQ(m.NumVertices(), 21u);
    ASSERT_EQ(m.NumFaces(), 27u);
    EXPECT_EQ(std::memcmp(m.Vertices().Data(), pterodactylVertices, sizeof pterodactylVertices), 0);
    EXPECT_EQ(std::memcmp(m.Indices().Data(), pterodactylIndices, sizeof pterodactylIndices), 0);
    // Drawing goes by subset, so with attribute 0 on each face one draw of subset 0 shows the
    // whole mesh.
    for (uint32_t a : m.Attributes()) EXPECT_EQ(a, 0u);
    EXPECT_TRUE(ptero.alive);
}

// Poses 0 to 4 and back to 0 in five moves of six ticks, each move showing
// 0/5 to 5/5 of the way; rand() is not drawn while a flap runs.
TEST_F(PterodactylTest, AFlapRunsThroughAllPosesInThirtyTicks) {
    const uint32_t start = StateFor(true);
    fw.game().random.state = start;
    // A twin of the game's generator, advanced once for the draw that starts the flap. Its state
    // must then match on each of the thirty ticks, which shows that nothing more was drawn.
    RandomGenerator r{start};
    r.Next();
    for (int tick = 1; tick <= 30; ++tick) {
        ptero.Update(fw.game().random);
        // Tick 6 is move 0, step 5, the full pose 1, and tick 7 is move 1, step 0, pose 1 again.
        // The remainder by 5 makes the fifth move lead from pose 4 back to pose 0.
        const int move = (tick - 1) / 6, step = (tick - 1) % 6;
        const Vec3* from = pterodactylWingPoses[move];
        const Vec3* to = pterodactylWingPoses[(move + 1) % 5];
        for (uint32_t i = 0; i < 6; ++i) {
            const Vec3& v = Vertices()[15 + i];
            EXPECT_FLOAT_EQ(v.x, from[i].x + step * (to[i].x - from[i].x) / 5) << tick << " " << i;
            EXPECT_FLOAT_EQ(v.y, from[i].y + step * (to[i].y - from[i].y) / 5) << tick << " " << i;
            EXPECT_FLOAT_EQ(v.z, from[i].z + step * (to[i].z - from[i].z) / 5) << tick << " " << i;
        }
        EXPECT_EQ(fw.game().random.state, r.state) << tick;
    }
    EXPECT_EQ(ptero.currentKey, 0);
    EXPECT_EQ(ptero.nextKey, 0);
    EXPECT_EQ(ptero.flapStep, 0);
    // Idle again: the next tick draws once more.
    fw.game().random.state = StateFor(false);
    r.state = StateFor(false);
    r.Next();
    ptero.Update(fw.game().random);
    EXPECT_EQ(fw.game().random.state, r.state);
    EXPECT_EQ(ptero.nextKey, 0);
}

TEST_F(PterodactylTest, PoseEndsAreReachedExactly) {
    fw.game().random.state = StateFor(true);
    // The ticks are running totals, not counts per row, and the loop below only advances by the
    // difference. Comparison is exact, so a pose at the end of its move must not carry a rounding
    // error.
    const struct { int tick, pose; } ends[] = {{6, 1}, {7, 1}, {12, 2}, {18, 3}, {24, 4}, {30, 0}};
    int tick = 0;
    for (const auto& e : ends) {
        while (tick < e.tick) {
            ptero.Update(fw.game().random);
            ++tick;
        }
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(Vertices()[15 + i].y, pterodactylWingPoses[e.pose][i].y) << e.tick;
            EXPECT_EQ(Vertices()[15 + i].z, pterodactylWingPoses[e.pose][i].z) << e.tick;
        }
    }
}

TEST_F(PterodactylTest, IdleWingsAreRewrittenEveryTickAndTheBodyNever) {
    for (int tick = 1; tick <= 5; ++tick) {
        // Set anew on each pass because an idle tick uses up a draw, and the one after it might
        // start a flap.
        fw.game().random.state = StateFor(false);
        const uint64_t version = ptero.mesh->Vertices().Version();
        ptero.Update(fw.game().random);
        EXPECT_EQ(ptero.mesh->Vertices().Version(), version + 1);
        EXPECT_EQ(ptero.nextKey, 0);
    }
    // Comparing the whole buffer also requires wing pose 0 to equal the last six vertices of the
    // source mesh.
    EXPECT_EQ(
        std::memcmp(ptero.mesh->Vertices().Data(), pterodactylVertices, sizeof pterodactylVertices),
        0);
}

TEST_F(PterodactylTest, ADeadOneIsFrozen) {
    fw.game().random.state = StateFor(true);
    ptero.Update(fw.game().random);  // a flap is under way
    ptero.alive = false;
    // The living tick above has drawn. A new frame clears that away, so the empty lists below
    // speak for the dead ticks alone.
    fw.device().Present();
    const uint32_t state = fw.game().random.state;
    const uint64_t version = ptero.mesh->Vertices().Version();
    const float x = ptero.x, heading = ptero.heading;
    for (int tick = 0; tick < 10; ++tick) ptero.Update(fw.game().random);
    EXPECT_EQ(ptero.ticks, 1);
    EXPECT_EQ(ptero.x, x);
    EXPECT_EQ(ptero.heading, heading);
    // The flap stops where it was, one step into the move towards pose 1, and is not reset.
    EXPECT_EQ(ptero.flapStep, 1);
    EXPECT_EQ(ptero.nextKey, 1);
    EXPECT_EQ(fw.game().random.state, state);
    EXPECT_EQ(ptero.mesh->Vertices().Version(), version);
    EXPECT_TRUE(fw.frame().draws.empty());
    EXPECT_TRUE(fw.frame().commands.empty());
}

// Heading 0; the target ten units away at the given angle.
TEST(PterodactylSteering, TurnsOnlyOutsideTheStraightAheadZone) {
    const double pi = 3.14159265358979;
    // What counts is the sine of the angle between heading and target: up to about 0.06 either way
    // there is no turn, beyond it 0.04 towards the target. The rows behind have the same small
    // sine as those ahead and must still turn, so the sine alone cannot decide.
    struct Case {
        const char* name;
        double angle;
        float turn;
    } cases[] = {
        {"dead ahead", 0, 0},
        {"sine 0.0599 left", std::asin(0.0599), 0},
        {"sine 0.0601 left", std::asin(0.0601), 0.04f},
        {"sine 0.0599 right", -std::asin(0.0599), 0},
        {"sine 0.0601 right", -std::asin(0.0601), -0.04f},
        {"to the left", pi / 2, 0.04f},
        {"to the right", -pi / 2, -0.04f},
        {"just left of dead behind", pi - std::asin(0.0599), 0.04f},
        {"just right of dead behind", -(pi - std::asin(0.0599)), -0.04f},
        {"far left of behind", pi - std::asin(0.5), 0.04f},
        // atan2 gives the double just below pi, whose sine is positive.
        {"dead behind", pi, 0.04f},
    };
    for (const Case& c : cases) {
        FreshWorld fw;
        fw.game().random.state = StateFor(false);
        Pterodactyl p(&fw.device(), 50, 10, 50, 0);
        // The target dead behind gets exact coordinates, so its z offset is exactly zero and atan2
        // returns pi. The comparison with pi works because the table row holds that very value.
        p.targetX = c.angle == pi ? 40.0f : static_cast<float>(50 + 10 * std::cos(c.angle));
        p.targetZ = c.angle == pi ? 50.0f : static_cast<float>(50 + 10 * std::sin(c.angle));
        p.Update(fw.game().random);
        EXPECT_EQ(p.heading, c.turn) << c.name;
        // It flies 0.2 along its new heading; the height is not its to change.
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(50 + 0.2 * std::cos(p.heading))) << c.name;
        EXPECT_FLOAT_EQ(p.z, static_cast<float>(50 + 0.2 * std::sin(p.heading))) << c.name;
        EXPECT_EQ(p.y, 10.0f);
        EXPECT_EQ(p.ticks, 1);
    }
}

TEST(PterodactylSteering, ATargetOnTopOfItSteersTowardsPlusX) {
    FreshWorld fw;
    fw.game().random.state = StateFor(false);
    Pterodactyl p(&fw.device(), 50, 10, 50, 1);
    p.targetX = p.x;
    p.targetZ = p.z;
    p.Update(fw.game().random);
    // With both offsets zero atan2 gives 0, the direction of plus x. From heading 1 that lies to
    // the right, so one turn of 0.04 leaves 0.96.
    EXPECT_FLOAT_EQ(p.heading, 0.96f);
}

TEST_F(PterodactylTest, DrawsDarkRedWiresThenLightGreySolid) {
    fw.game().random.state = StateFor(false);
    // Culling starts at a value that is expected neither during the draws nor after them, so a
    // setting that Update failed to make would show.
    fw.device().SetRenderState(platform::RenderState::CullMode, platform::CULL_CW);
    ptero.Update(fw.game().random);
    const auto& draws = fw.frame().draws;
    ASSERT_EQ(draws.size(), 2u);
    const uint32_t fill[2] = {platform::FILL_WIREFRAME, platform::FILL_SOLID};
    const uint32_t ambient[2] = {0xFF530000, 0xFFB4B4B4};
    for (int i = 0; i < 2; ++i) {
        const DrawCall& d = draws[i];
        EXPECT_EQ(d.meshSubset, 0);
        EXPECT_EQ(d.primitiveCount, 27u);
        EXPECT_EQ(fw.frame().StateOf(d).fillMode, fill[i]);
        EXPECT_EQ(fw.frame().StateOf(d).ambient, ambient[i]);
        EXPECT_EQ(fw.frame().StateOf(d).cullMode, platform::CULL_NONE);
        EXPECT_EQ(fw.frame().StateOf(d).materialAlpha, 1.0f);
        const platform::Matrix& w = fw.frame().WorldOf(d);
        EXPECT_FLOAT_EQ(w.m[0][0], 0.2f);
        // The bottom row of the matrix holds the position. It equals x as it stands after the
        // update, so drawing comes after the move.
        EXPECT_FLOAT_EQ(w.m[3][0], ptero.x);
        EXPECT_FLOAT_EQ(w.m[3][1], 10);
        EXPECT_FLOAT_EQ(w.m[3][2], 50);
    }
    EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::CullMode), platform::CULL_CCW);
    EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::FillMode), platform::FILL_SOLID);
}

}  // namespace
