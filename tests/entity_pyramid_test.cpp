#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "flow/run_frame.h"
#include "platform/draw/math3d.h"
#include "support/drawn.h"
#include "support/fresh_world.h"
#include "support/started_game.h"

using platform::DrawCall;
using platform::PrimitiveType;

namespace {

// What one Update drew, read back from the device: the four rings' corners
// and the body's, in the world.
struct Drawn {
    Vec3 ring[4][3];  // the base triangle of each ring, in draw order
    Vec3 base[3], apex;
    uint32_t bodyColour;
};

// Each Update draws four yellow wire rings, then the half-transparent body,
// with the states each needs, and leaves the device solid and culling again.
void ReadUpdate(FreshWorld& fw, Pyramid& p, Drawn* out) {
    platform::Device& dev = fw.device();
    dev.Present();
    dev.SetRenderState(platform::RenderState::FillMode, platform::FILL_WIREFRAME);
    dev.SetRenderState(platform::RenderState::CullMode, platform::CULL_CW);
    const int32_t before = p.ticks;
    p.Update();
    EXPECT_EQ(p.ticks, before + 1);

    const std::array<Vec3, 4> model = TetrahedronVertices();
    const auto& draws = fw.frame().draws;
    ASSERT_EQ(draws.size(), 5u) << before;
    for (int k = 0; k < 4; ++k) {
        const DrawCall& d = draws[k];
        EXPECT_EQ(d.primitive, PrimitiveType::TriangleList);
        EXPECT_FALSE(d.indexed);
        EXPECT_EQ(d.startVertex, 0u);
        EXPECT_EQ(d.primitiveCount, 1u);  // the base triangle only
        EXPECT_EQ(d.vertices, p.vertexBuffer.get());
        EXPECT_EQ(d.stride, 12u);
        EXPECT_EQ(fw.frame().StateOf(d).fillMode, platform::FILL_WIREFRAME);
        EXPECT_EQ(fw.frame().StateOf(d).cullMode, platform::CULL_NONE);
        EXPECT_EQ(fw.frame().StateOf(d).ambient, 0xFFFFFF00u) << "the rings are yellow";
        EXPECT_EQ(fw.frame().StateOf(d).materialAlpha, 1.0f);
        for (int i = 0; i < 3; ++i) out->ring[k][i] = InWorld(model[i], fw.frame().WorldOf(d));
    }
    const DrawCall& body = draws[4];
    EXPECT_TRUE(body.indexed);
    EXPECT_EQ(body.primitive, PrimitiveType::TriangleList);
    EXPECT_EQ(body.startVertex, 0u);
    EXPECT_EQ(body.minIndex, 0u);
    EXPECT_EQ(body.numVertices, 4u);
    EXPECT_EQ(body.startIndex, 0u);
    EXPECT_EQ(body.primitiveCount, 4u);
    EXPECT_EQ(body.vertices, p.vertexBuffer.get());
    EXPECT_EQ(body.indices, p.indexBuffer.get());
    EXPECT_EQ(fw.frame().StateOf(body).fillMode, platform::FILL_SOLID);
    EXPECT_EQ(fw.frame().StateOf(body).cullMode, platform::CULL_NONE);
    EXPECT_EQ(fw.frame().StateOf(body).materialAlpha, 0.5f);
    const platform::Matrix& w = fw.frame().WorldOf(body);
    for (int i = 0; i < 3; ++i) out->base[i] = InWorld(model[i], w);
    out->apex = InWorld(model[3], w);
    out->bodyColour = fw.frame().StateOf(body).ambient;

    EXPECT_EQ(dev.GetRenderState(platform::RenderState::FillMode), platform::FILL_SOLID);
    EXPECT_EQ(dev.GetRenderState(platform::RenderState::CullMode), platform::CULL_CCW);
}

// The body stands on the pyramid's spot, eight wide and sixteen tall, sunk a
// hundredth; each ring is a horizontal cut through it, its corners on the
// body's edges, the four a quarter of the height apart. Each climbs a quarter
// unit a tick and, past the tip, starts again at the base: 64 ticks a round.
TEST(Pyramid, RingsClimbTheFacesAndWrapBackToTheBase) {
    FreshWorld fw;
    Pyramid p(&fw.device(), 10, -20, 30, 0);
    float last[4] = {};
    std::vector<float> first(4);
    for (int update = 1; update <= 130; ++update) {
        Drawn d;
        ReadUpdate(fw, p, &d);
        if (::testing::Test::HasFatalFailure()) return;

        EXPECT_FLOAT_EQ(d.apex.x, 10);
        EXPECT_FLOAT_EQ(d.apex.z, 30);
        EXPECT_FLOAT_EQ(d.apex.y, -20.01f + 16);
        for (const Vec3& b : d.base) {
            EXPECT_FLOAT_EQ(b.y, -20.01f);
            EXPECT_NEAR(std::hypot(b.x - 10, b.z - 30), 8, 1e-4);
        }

        float height[4];
        for (int k = 0; k < 4; ++k) {
            height[k] = d.ring[k][0].y - d.base[0].y;
            ASSERT_GE(height[k], -1e-4f) << update << " ring " << k;
            ASSERT_LT(height[k], 16.0f) << update << " ring " << k;
            for (int i = 0; i < 3; ++i) {
                const Vec3& c = d.ring[k][i];
                const Vec3& b = d.base[i];
                EXPECT_FLOAT_EQ(c.y, d.ring[k][0].y) << "a ring is level";
                // On the edge from base corner i to the apex, as high as the ring.
                const float u = (c.y - b.y) / (d.apex.y - b.y);
                EXPECT_NEAR(c.x, b.x + u * (d.apex.x - b.x), 1e-4) << update << " ring " << k;
                EXPECT_NEAR(c.z, b.z + u * (d.apex.z - b.z), 1e-4) << update << " ring " << k;
            }
            if (update > 1) {
                const float step = height[k] - last[k];
                if (last[k] > 15.5f) {
                    EXPECT_NEAR(height[k], 0, 1e-4) << update << " ring " << k << " wraps";
                } else {
                    EXPECT_NEAR(step, 0.25f, 1e-4) << update << " ring " << k << " climbs";
                }
            }
            last[k] = height[k];
        }
        std::vector<float> sorted(height, height + 4);
        std::sort(sorted.begin(), sorted.end());
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(sorted[k] - sorted[k - 1], 4, 1e-4) << update << " evenly spaced";
        if (update == 1) first = sorted;
        if (update == 65) {
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(sorted[k], first[k], 1e-4) << "a round";
        }
    }
    // The first update of the last phase already shows the lowest ring a quarter up.
    EXPECT_NEAR(first[0], 0.25f, 1e-4);
}

// The second ring drawn reaches the tip on the 47th update and the base on the 48th.
TEST(Pyramid, TheSecondRingReachesTheTipThenTheBase) {
    FreshWorld fw;
    Pyramid p(&fw.device(), 10, -20, 30, 0);
    Drawn d;
    for (int update = 1; update <= 48; ++update) {
        ReadUpdate(fw, p, &d);
        if (::testing::Test::HasFatalFailure()) return;
        const float h = d.ring[1][0].y - d.base[0].y;
        if (update == 47) {
            EXPECT_NEAR(h, 15.75f, 1e-4) << "at the tip";
        } else if (update == 48) {
            EXPECT_NEAR(h, 0, 1e-4) << "back at the base";
        }
    }
}

// The body pulses between red and yellow: opaque red always full, no blue,
// the green rising and falling smoothly, a round in about 63 ticks. The first
// update shows it half-way, orange, turning yellow.
TEST(Pyramid, TheBodyPulsesBetweenRedAndYellow) {
    FreshWorld fw;
    Pyramid p(&fw.device(), 10, -20, 30, 0);
    std::vector<int> green;
    for (int update = 1; update <= 190; ++update) {
        Drawn d;
        ReadUpdate(fw, p, &d);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(d.bodyColour & 0xFFFF00FFu, 0xFFFF0000u) << update;
        green.push_back(static_cast<int>((d.bodyColour >> 8) & 0xFF));
    }
    EXPECT_LT(std::abs(green[0] - 127), 32) << "orange on the first update";
    EXPECT_GT(green[1], green[0]) << "turning yellow";
    std::vector<int> yellow, red;  // the updates at the top and bottom of each swing
    for (size_t t = 1; t + 1 < green.size(); ++t) {
        EXPECT_LE(std::abs(green[t] - green[t - 1]), 13) << "smoothly, update " << t + 1;
        if (green[t] >= green[t - 1] && green[t] > green[t + 1]) {
            EXPECT_GE(green[t], 0xFC) << "yellow at the top, update " << t + 1;
            yellow.push_back(static_cast<int>(t));
        }
        if (green[t] <= green[t - 1] && green[t] < green[t + 1]) {
            EXPECT_LE(green[t], 1) << "red at the bottom, update " << t + 1;
            red.push_back(static_cast<int>(t));
        }
    }
    ASSERT_EQ(yellow.size(), 3u);
    ASSERT_EQ(red.size(), 3u);
    EXPECT_NEAR(yellow[0] + 1, 16, 1) << "first yellow";
    EXPECT_NEAR(red[0] + 1, 47, 1) << "first red";
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_NEAR(yellow[i] - yellow[i - 1], 63, 1);
        EXPECT_NEAR(red[i] - red[i - 1], 63, 1);
    }
}

// In the game the pyramid is not drawn while the barriers stand. Once the
// last is down it shows, under the arena at first, and its body climbs
// three twentieths of a unit a frame until it stands level with the
// centre, where it stays.
TEST(Pyramid, RisesOutOfTheGroundOnceTheBarriersAreDownAndStops) {
    StartedGame g(15);
    Game& w = g.game();
    g.RunTo(299);
    w.player->x = 64;  // at the guide, to be welcomed
    w.player->z = 33;
    g.RunFrames(11);
    ASSERT_EQ(w.gameState, GamePhase::Play);
    auto bodyHeight = [&]() -> std::optional<float> {
        for (const DrawCall& d : g.lastFrame().draws)
            if (d.indexed && d.vertices == w.pyramid->vertexBuffer.get())
                return Origin(g.lastFrame().WorldOf(d)).y;
        return std::nullopt;
    };
    EXPECT_FALSE(bodyHeight().has_value()) << "unseen while the barriers stand";

    for (Barrier& b : w.barriers) b.raised = false;
    g.RunFrames(1);
    ASSERT_EQ(w.gameState, GamePhase::End);
    const float centre = TerrainHeight(w.arena, ArenaCentreX(), ArenaCentreZ());
    std::optional<float> last = bodyHeight();
    ASSERT_TRUE(last.has_value());
    EXPECT_LT(*last, centre - 60) << "deep under the centre";
    int rising = 0;
    for (int frame = 0; frame < 600; ++frame) {
        g.RunFrames(1);
        const std::optional<float> h = bodyHeight();
        ASSERT_TRUE(h.has_value()) << frame;
        if (*h > *last) {
            ++rising;
            EXPECT_LE(*h - *last, 0.15f + 1e-3f) << frame;
            if (*h < centre - 0.02f) {
                EXPECT_NEAR(*h - *last, 0.15f, 1e-3) << frame;
            }
        } else {
            EXPECT_EQ(*h, *last) << "it never sinks, " << frame;
            EXPECT_NEAR(*h, centre, 0.02f) << "it stops only at the centre's height";
        }
        EXPECT_LE(*h, centre) << frame;
        last = h;
    }
    EXPECT_GT(rising, 400);
    EXPECT_LT(rising, 500);
    EXPECT_NEAR(*last, centre, 0.02f);
}

}  // namespace
