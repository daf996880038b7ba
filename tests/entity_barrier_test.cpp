/*
 * Checks how a barrier moves and what it draws, either circling a guide through Orbit or hanging
 * from a pterodactyl through Carry. Each call moves the barrier one tick and records its draws on
 * the fixture's device, and the tests then read the current frame back. Draws pile up in a frame
 * until Present, so a test calls Present first whenever it needs the draws of one call alone.
 * ExpectDraws compares such a frame with a list built from the three constants for the panel and
 * its outlines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/barrier_panel.h"
#include "support/fresh_world.h"

using platform::DrawCall;
using platform::PrimitiveType;

namespace {

struct BarrierTest : ::testing::Test {
    // Must stay the first member: members are built in order of declaration, and the guide and the
    // barrier both take this world's device.
    FreshWorld fw;
    Guide guide{&fw.device(), 10, 5, 20, 0};
    Barrier barrier{&fw.device(), 0, 0, 0, 1.5707964f};
};

TEST_F(BarrierTest, StartsRaisedWithThePanelInItsBuffer) {
    EXPECT_TRUE(barrier.raised);
    EXPECT_FALSE(barrier.carried);
    EXPECT_EQ(barrier.riseOffset, 0.0f);
    // 108 bytes are nine vertices of 12: four for the panel's strip and five for the outline. The
    // comparison below reads that many, so a wrong length has to end the test.
    ASSERT_EQ(barrier.vertexBuffer->Length(), 108u);
    EXPECT_EQ(std::memcmp(barrier.vertexBuffer->Data(), barrierPanelVertices, 108), 0);
}

TEST_F(BarrierTest, OrbitsTheGuideAtThreeUnitsFacingIt) {
    barrier.riseOffset = 2.5f;
    float heading = barrier.heading;
    for (int tick = 1; tick <= 50; ++tick) {
        barrier.Orbit(guide);
        // The step is added in double and rounded to float afterwards, as the exact comparison
        // below requires. Adding 0.15f instead could round differently on some tick.
        heading = static_cast<float>(heading + 0.15);
        EXPECT_EQ(barrier.heading, heading);
        // The position follows from the heading after the step. On the first tick 1.5708 becomes
        // 1.7208, which puts the barrier near x 9.55 and z 22.97.
        EXPECT_NEAR(barrier.x, 10 + 3 * std::cos(heading), 1e-5);
        EXPECT_NEAR(barrier.z, 20 + 3 * std::sin(heading), 1e-5);
        EXPECT_EQ(barrier.y, 7.5f);
    }
    EXPECT_EQ(barrier.ticks, 50);
    // The panel's model x axis points away from the guide.
    fw.device().Present();
    barrier.Orbit(guide);
    const platform::Matrix& w = fw.frame().WorldOf(fw.frame().draws[0]);
    // The first draw is the panel, scaled by 0.6, so dividing by that leaves a unit direction. The
    // right side is the unit vector from the guide to the barrier.
    EXPECT_NEAR(w.m[0][0] / 0.6f, (barrier.x - 10) / 3, 1e-5);
    EXPECT_NEAR(w.m[0][2] / 0.6f, (barrier.z - 20) / 3, 1e-5);
}

struct Expected {
    PrimitiveType primitive;
    uint32_t start, count, ambient;
    float alpha, scale;
};

void ExpectDraws(const platform::FrameRecord& frame, const std::vector<Expected>& want,
                 const Barrier& b, const char* name) {
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(frame.draws.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        const DrawCall& d = frame.draws[i];
        EXPECT_FALSE(d.indexed) << name;
        EXPECT_EQ(d.primitive, want[i].primitive) << name << " " << i;
        EXPECT_EQ(d.startVertex, want[i].start) << name << " " << i;
        EXPECT_EQ(d.primitiveCount, want[i].count) << name << " " << i;
        EXPECT_EQ(frame.StateOf(d).ambient, want[i].ambient) << name << " " << i;
        EXPECT_EQ(frame.StateOf(d).materialAlpha, want[i].alpha) << name << " " << i;
        EXPECT_EQ(frame.StateOf(d).fillMode, platform::FILL_SOLID) << name << " " << i;
        EXPECT_EQ(frame.StateOf(d).cullMode, platform::CULL_NONE) << name << " " << i;
        EXPECT_EQ(d.vertices, b.vertexBuffer.get());
        EXPECT_EQ(d.stride, 12u);
        const platform::Matrix& w = frame.WorldOf(d);
        // Turning about y spreads the scale over the x and z parts of the first row, and their
        // length gives it back whatever the heading.
        EXPECT_NEAR(std::hypot(w.m[0][0], w.m[0][2]), want[i].scale, 1e-6) << name << " " << i;
        EXPECT_FLOAT_EQ(w.m[1][1], want[i].scale) << name << " " << i;
        EXPECT_FLOAT_EQ(w.m[3][0], b.x);
        EXPECT_FLOAT_EQ(w.m[3][1], b.y);
        EXPECT_FLOAT_EQ(w.m[3][2], b.z);
    }
}

// Two triangles in a strip use vertices 0 to 3; the outline's four segments then use vertices 4 to
// 8.
const Expected kPanel{PrimitiveType::TriangleStrip, 0, 2, 0xFF00FF00, 0.5f, 0.6f};
const Expected kOutline{PrimitiveType::LineStrip, 4, 4, 0xFFFFFFFF, 1, 0.6f};
const Expected kLargeOutline{PrimitiveType::LineStrip, 4, 4, 0xFFFFFFFF, 1, 0.9f};

// The height offset decides whether anything is drawn, with 999.9 still seen and 1000 not. Below
// that limit, raised decides between the full set and the large outline alone.
TEST_F(BarrierTest, WhatEachKindOfBarrierDraws) {
    struct Case {
        const char* name;
        bool raised;
        float riseOffset;
        std::vector<Expected> draws;
    } cases[] = {
        {"raised", true, 0, {kPanel, kOutline, kLargeOutline}},
        {"lowered", false, 0, {kLargeOutline}},
        {"rising, still seen", true, 999.9f, {kPanel, kOutline, kLargeOutline}},
        {"blown away", true, 1000, {}},
        {"lowered and blown away", false, 1500, {}},
    };
    for (const Case& c : cases) {
        fw.device().Present();
        // Neither the value used while drawing (none) nor the one left afterwards (CCW), so
        // finding CW again proves that an unseen barrier did not touch the state.
        fw.device().SetRenderState(platform::RenderState::CullMode, platform::CULL_CW);
        barrier.raised = c.raised;
        barrier.riseOffset = c.riseOffset;
        const float heading = barrier.heading;
        barrier.Orbit(guide);
        EXPECT_NE(barrier.heading, heading) << c.name;  // circling even when unseen
        EXPECT_EQ(barrier.y, guide.y + c.riseOffset) << c.name;
        ExpectDraws(fw.frame(), c.draws, barrier, c.name);
        const uint32_t cull = c.draws.empty() ? platform::CULL_CW : platform::CULL_CCW;
        EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::CullMode), cull) << c.name;
    }
}

TEST_F(BarrierTest, CarriedPieceHangsUnderThePterodactylAndSpins) {
    Barrier piece(&fw.device(), 0, 0, 0, 0);
    piece.carried = true;
    Pterodactyl p(&fw.device(), 30, 12, 40, 0);
    for (int tick = 1; tick <= 3; ++tick) {
        fw.device().Present();
        piece.Carry(p);
        EXPECT_FLOAT_EQ(piece.heading, 0.15f * tick);
        // The piece takes the carrier's x, which is 30 on the first tick and grows by 1 after
        // each, and hangs 2 below its height of 12.
        EXPECT_EQ(piece.x, 29.0f + tick);
        EXPECT_EQ(piece.y, 10.0f);
        EXPECT_EQ(piece.z, 40.0f);
        ExpectDraws(fw.frame(), {kPanel, kOutline}, piece, "carried");
        p.x += 1;
    }
    EXPECT_EQ(piece.ticks, 3);
    // A carried piece that is not raised moves but is not drawn.
    piece.raised = false;
    fw.device().Present();
    piece.Carry(p);
    EXPECT_EQ(piece.x, 33.0f);
    EXPECT_TRUE(fw.frame().draws.empty());
}

}  // namespace
