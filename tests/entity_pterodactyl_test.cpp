#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "data/pterodactyl_mesh.h"
#include "support/drawn.h"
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

// A face as its corners' coordinates, the corners in a fixed order, so that
// faces compare whatever their winding.
using Face = std::array<float, 9>;

Face Sorted(std::array<Vec3, 3> c) {
    std::sort(c.begin(), c.end(), [](const Vec3& a, const Vec3& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    Face f;
    for (int k = 0; k < 3; ++k) {
        f[3 * k] = c[k].x;
        f[3 * k + 1] = c[k].y;
        f[3 * k + 2] = c[k].z;
    }
    return f;
}

// The wing faces a draw shows (those reaching out past the body), in the
// model, or the same mirrored across the body's upright plane (z to -z), in
// order.
std::vector<Face> WingFaces(const DrawCall& d, bool mirrored) {
    std::vector<Face> faces;
    for (uint32_t f : FacesOf(d)) {
        std::array<Vec3, 3> c = FaceCorners(d, f);
        if (std::none_of(c.begin(), c.end(), [](const Vec3& v) { return std::fabs(v.z) > 1; }))
            continue;
        if (mirrored)
            for (Vec3& v : c) v.z = -v.z;
        faces.push_back(Sorted(c));
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The points of the model a draw uses, or the same mirrored, in order.
std::vector<std::array<float, 3>> Points(const DrawCall& d, bool mirrored) {
    std::vector<std::array<float, 3>> points;
    for (uint32_t i = 0; i < d.numVertices; ++i) {
        const Vec3 v = ModelVertex(d, d.startVertex + i);
        points.push_back({v.x, v.y, mirrored ? -v.z : v.z});
    }
    std::sort(points.begin(), points.end());
    return points;
}

// Through a whole flap every face of the bird is drawn, and its points and
// wings are the same seen in a mirror across its body: both wings move
// together. The wing
// tips rise, then beat down below where they rest, and are back at rest when
// the flap ends.
TEST_F(PterodactylTest, TheWholeBirdIsDrawnAndBothWingsBeatTogether) {
    auto tipHeight = [](const Vec3* v, uint32_t n) {
        uint32_t tip = 0;
        for (uint32_t i = 1; i < n; ++i)
            if (v[i].z > v[tip].z) tip = i;
        return v[tip].y;
    };
    const uint32_t n = ptero.mesh->NumVertices();
    const float rest = tipHeight(Vertices(), n);
    fw.game().random.state = StateFor(true);
    float highest = rest, lowest = rest;
    int highestTick = 0, lowestTick = 0;
    for (int tick = 1; tick <= 30; ++tick) {
        fw.device().Present();
        ptero.Update(fw.game().random);
        const auto& draws = fw.frame().draws;
        ASSERT_EQ(draws.size(), 2u);
        for (const DrawCall& d : draws) {
            ASSERT_TRUE(d.indexed);
            EXPECT_EQ(d.startIndex, 0u);
            EXPECT_EQ(d.primitiveCount, ptero.mesh->NumFaces()) << "every face";
            EXPECT_EQ(Points(d, false), Points(d, true)) << "tick " << tick;
            EXPECT_EQ(WingFaces(d, false), WingFaces(d, true)) << "tick " << tick;
            EXPECT_EQ(WingFaces(d, false).size(), 6u) << "three faces a wing";
        }
        const float h = tipHeight(Vertices(), n);
        if (h > highest) highest = h, highestTick = tick;
        if (h < lowest) lowest = h, lowestTick = tick;
    }
    EXPECT_GT(highest, rest + 2) << "the wings rise";
    EXPECT_LT(lowest, rest - 2) << "and beat down";
    EXPECT_LT(highestTick, lowestTick);
    EXPECT_EQ(tipHeight(Vertices(), n), rest) << "back at rest";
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
    const uint8_t* data = ptero.mesh->Vertices().Data();
    const std::vector<uint8_t> built(data, data + ptero.mesh->Vertices().Length());
    for (int tick = 1; tick <= 5; ++tick) {
        fw.game().random.state = StateFor(false);
        const uint64_t version = ptero.mesh->Vertices().Version();
        ptero.Update(fw.game().random);
        EXPECT_EQ(ptero.mesh->Vertices().Version(), version + 1);
        EXPECT_EQ(ptero.nextKey, 0);
    }
    // At rest the wings are written as they were built: nothing moves.
    EXPECT_EQ(std::vector<uint8_t>(data, data + ptero.mesh->Vertices().Length()), built);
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

// It flies where its nose points, a fifth of a unit a tick at its own height;
// a target off to the side it turns in to, and then it keeps circling close
// to it, as tight as its turn allows (a fifth of a unit a tick at 0.04 a
// tick: a circle five units across its middle).
TEST(PterodactylFlight, FliesNoseFirstAndCirclesInToItsTarget) {
    FreshWorld fw;
    Pterodactyl p(&fw.device(), 50, 10, 50, 0);
    p.targetX = 50;
    p.targetZ = 80;
    const Vec3 nose{8, -1, 0};  // the tip of its beak, in the model
    Vec3 last{50, 10, 50};
    float nearest = 1e9f, farthestAfter = 0;
    for (int tick = 1; tick <= 600; ++tick) {
        fw.device().Present();
        p.Update(fw.game().random);
        ASSERT_EQ(fw.frame().draws.size(), 2u);
        const platform::Matrix& w = fw.frame().WorldOf(fw.frame().draws[1]);
        const Vec3 at = Origin(w), tip = InWorld(nose, w);
        EXPECT_FLOAT_EQ(at.y, 10) << tick;
        const float dx = at.x - last.x, dz = at.z - last.z;
        EXPECT_NEAR(std::hypot(dx, dz), 0.2f, 1e-4) << tick;
        const float nx = tip.x - at.x, nz = tip.z - at.z;
        EXPECT_NEAR((dx * nx + dz * nz) / std::hypot(nx, nz), 0.2f, 1e-3) << "nose first, " << tick;
        last = at;
        const float d = std::hypot(at.x - 50, at.z - 80);
        if (nearest < 1) farthestAfter = std::max(farthestAfter, d);
        nearest = std::min(nearest, d);
    }
    EXPECT_LT(nearest, 1);
    EXPECT_LT(farthestAfter, 11);
}

// Both passes show the whole bird where it flies, two fifths of a unit to
// the model's unit: dark edges and a light body, neither culled, since the
// wings are single sheets seen from above and below. The culling and the fill
// the rest of the frame draws with are put back.
TEST_F(PterodactylTest, DrawsTheWholeBirdAsDarkEdgesAndALightBodyFromBothSides) {
    fw.game().random.state = StateFor(false);
    fw.device().SetRenderState(platform::RenderState::CullMode, platform::CULL_CW);
    ptero.Update(fw.game().random);
    const platform::FrameRecord& f = fw.frame();
    ASSERT_EQ(f.draws.size(), 2u);
    const DrawCall& wires = f.draws[0];
    const DrawCall& body = f.draws[1];
    EXPECT_TRUE(SameGeometry(f, wires, body));
    EXPECT_EQ(f.StateOf(wires).fillMode, platform::FILL_WIREFRAME);
    EXPECT_EQ(f.StateOf(body).fillMode, platform::FILL_SOLID);
    EXPECT_LT(Brightness(f.StateOf(wires).ambient) + 200, Brightness(f.StateOf(body).ambient));
    for (const DrawCall& d : f.draws) {
        EXPECT_EQ(d.primitiveCount, ptero.mesh->NumFaces());
        EXPECT_EQ(f.StateOf(d).cullMode, platform::CULL_NONE);
        EXPECT_EQ(f.StateOf(d).materialAlpha, 1.0f);
        const platform::Matrix& w = f.WorldOf(d);
        for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(AxisScale(w, axis), 0.2f);
        EXPECT_FLOAT_EQ(Origin(w).x, ptero.x);
        EXPECT_FLOAT_EQ(Origin(w).y, 10);
        EXPECT_FLOAT_EQ(Origin(w).z, 50);
    }
    EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::CullMode), platform::CULL_CCW);
    EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::FillMode), platform::FILL_SOLID);
}

}  // namespace
