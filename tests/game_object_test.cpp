#include "render/game_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "support/fresh_world.h"

using namespace platform;

namespace {
Vec3 Apply(const Matrix& m, Vec3 p) {
    const Vec4 r = TransformPoint(p, m);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}
void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}
const Matrix& LastWorld(Device& d) {
    return d.GetTransform(TransformState::World);
}
}  // namespace

TEST(GameObject, HeadingTurnsModelXTowardsWorldZ) {
    FreshWorld fresh;
    GameObject o(&fresh.device(), 0, 0, 0, 0);
    struct Case {
        float heading;
        Vec3 expected;  // where the model's +X lands
    } cases[] = {
        {0, {1, 0, 0}}, {1.5707964f, {0, 0, 1}}, {3.1415927f, {-1, 0, 0}}, {4.712389f, {0, 0, -1}}};
    for (const Case& c : cases) {
        o.ApplyWorld(0, 0, 0, c.heading, 1);
        ExpectNear(Apply(LastWorld(fresh.device()), {1, 0, 0}), c.expected, "heading");
    }
}

TEST(GameObject, WorldScalesThenRollsThenTurnsThenMoves) {
    FreshWorld fresh;
    GameObject o(&fresh.device(), 0, 0, 0, 0);
    // Identity and pure translation.
    o.ApplyWorld(0, 0, 0, 0, 1);
    ExpectNear(Apply(LastWorld(fresh.device()), {2, 3, 4}), {2, 3, 4}, "identity");
    o.ApplyWorld(5, 6, 7, 0, 1);
    ExpectNear(Apply(LastWorld(fresh.device()), {1, 1, 1}), {6, 7, 8}, "translation");
    // Scale 2, roll a quarter turn (+X to +Y), heading a quarter turn, then move.
    o.ApplyWorldRolled(10, 0, 0, 1.5707964f, 1.5707964f, 2);
    ExpectNear(Apply(LastWorld(fresh.device()), {1, 0, 0}), {10, 2, 0}, "x rolled up");
    ExpectNear(Apply(LastWorld(fresh.device()), {0, 0, 1}), {8, 0, 0}, "z turned to -x");
    // The free function composes like ApplyWorld.
    SetWorldTransform(fresh.device(), 1, 2, 3, 1.5707964f, 3);
    ExpectNear(Apply(LastWorld(fresh.device()), {1, 0, 0}), {1, 2, 6}, "SetWorldTransform");
}

TEST(GameObject, TicksAndMaterials) {
    FreshWorld fresh;
    GameObject a(&fresh.device(), 1, 2, 3, 4);
    GameObject b(&fresh.device(), 0, 0, 0, 0);
    EXPECT_EQ(a.ticks, 0);
    a.Tick();
    a.Tick();
    a.SetPosition(5, 6, 7, 8);
    EXPECT_EQ(a.ticks, 2);
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.heading, 8);
    EXPECT_EQ(a.solidMaterial->diffuse.a, 1.0f);
    EXPECT_EQ(a.halfMaterial->diffuse.a, 0.5f);
    EXPECT_EQ(a.halfMaterial->ambient.r, 1.0f);
    EXPECT_EQ(a.solidMaterial->specular.r, 0.0f);
    EXPECT_NE(a.solidMaterial.get(), b.solidMaterial.get());
    EXPECT_NE(a.solidMaterial.get(), a.halfMaterial.get());
}

// A base of circumradius 1 in y = 0, one corner on +z, and the apex 2 above
// its centre; the four faces close the solid, each wound clockwise seen from
// outside, so that culling keeps the faces that look at the eye.
TEST(GameObject, UnitTetrahedron) {
    const std::array<Vec3, 4> v = TetrahedronVertices();
    EXPECT_NEAR(v[0].x, 0.8660253f, 1e-6);
    EXPECT_NEAR(v[0].z, -0.5f, 1e-6);
    EXPECT_EQ(v[1].x, 0.0f);
    EXPECT_NEAR(v[1].z, 1.0f, 1e-7);
    EXPECT_NEAR(v[2].x, -0.8660254f, 1e-6);
    EXPECT_EQ(v[3].x, 0.0f);
    EXPECT_EQ(v[3].y, 2.0f);
    EXPECT_EQ(v[3].z, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].y, 0.0f) << i;
        EXPECT_NEAR(std::hypot(v[i].x, v[i].z), 1.0, 1e-6) << i;
    }

    const Vec3 centre{0, 0.5f, 0};  // the centroid of the four corners
    int edgeUses[4][4] = {};        // [from][to], in winding order
    bool cornerUsed[4] = {};
    for (int f = 0; f < 4; ++f) {
        const uint16_t* t = &tetrahedronIndices[3 * f];
        for (int c = 0; c < 3; ++c) {
            ASSERT_LT(t[c], 4) << f;
            cornerUsed[t[c]] = true;
            ++edgeUses[t[c]][t[(c + 1) % 3]];
        }
        const Vec3 &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
        const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vec3 n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z,
                     ab.x * ac.y - ab.y * ac.x};
        const Vec3 out{(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y,
                       (a.z + b.z + c.z) / 3 - centre.z};
        // In the left-handed world a clockwise face has this normal towards the eye.
        EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.1f) << "face " << f;
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(cornerUsed[i]) << i;
    // Every edge is crossed once each way: a closed solid, consistently wound.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != j) {
                EXPECT_EQ(edgeUses[i][j], 1) << i << "->" << j;
            }
    // The first face is the base, as the pyramid's rings draw it unindexed;
    // the face order is what every recorded frame has drawn.
    const uint16_t expected[12] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(tetrahedronIndices[i], expected[i]);
}

TEST(Matrices, CameraConventions) {
    // Looking along +X from the origin in the left-handed world: ahead maps to
    // the screen centre, up stays up, and +Z lies to the left.
    const Matrix view = MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(1.5707964f, 1.0f, 0.1f, 5000.0f);
    const Matrix vp = MatrixMultiply(view, proj);
    const Vec3 ahead = Apply(vp, {10, 0, 0});
    EXPECT_NEAR(ahead.x, 0, 1e-6);
    EXPECT_NEAR(ahead.y, 0, 1e-6);
    EXPECT_GT(ahead.z, 0);
    EXPECT_LT(ahead.z, 1);
    EXPECT_GT(Apply(vp, {10, 5, 0}).y, 0);  // up is up
    EXPECT_LT(Apply(vp, {10, 0, 5}).x, 0);  // +Z is on the left when looking along +X
    // The near plane maps to depth 0 and the far plane to 1.
    EXPECT_NEAR(Apply(vp, {0.1f, 0, 0}).z, 0, 1e-5);
    EXPECT_NEAR(Apply(vp, {5000, 0, 0}).z, 1, 1e-5);
    // A field of view of pi/2 with aspect 1: 45 degrees off-axis is the edge.
    EXPECT_NEAR(Apply(vp, {10, 10, 0}).y, 1, 1e-5);
}
