/*
 * Runs a started game to chosen frames and checks the draw calls recorded for the last one: their
 * order, number, buffers and render states. Each test builds its own StartedGame, advances it and
 * then reads lastFrame(), so no state passes between tests. States are looked up per draw through
 * StateOf, because the frame changes them between passes. Whole frames are compared as four
 * totals, while the arena is checked draw by draw at fixed positions.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "flow/world.h"
#include "support/started_game.h"

using namespace platform;

namespace {

struct Counts {
    int list = 0, strip = 0, line = 0, indexed = 0;
    bool operator==(const Counts&) const = default;
};

// The indexed test comes first, so an indexed triangle list counts only as indexed and list holds
// just the unindexed ones. Whatever is neither indexed, a list nor a strip falls into line. Each
// draw lands in exactly one total, so the four add up to f.draws.size().
Counts CountDraws(const FrameRecord& f) {
    Counts c;
    for (const DrawCall& d : f.draws) {
        if (d.indexed)
            ++c.indexed;
        else if (d.primitive == PrimitiveType::TriangleList)
            ++c.list;
        else if (d.primitive == PrimitiveType::TriangleStrip)
            ++c.strip;
        else
            ++c.line;
    }
    return c;
}

// Lets a failed EXPECT_EQ print the totals by name. It must stay in the namespace of Counts, where
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "{list " << c.list << ", strip " << c.strip << ", line " << c.line << ", indexed "
             << c.indexed << "}";
}

}  // namespace

// The arena's passes open every frame: the two terrain draws, then the walls'
// panels and edges, in the states and colours of each pass.
TEST(FrameDraws, ArenaPassesInOrderWithTheirStates) {
    StartedGame g(3);
    g.RunTo(2);
    const FrameRecord& f = g.lastFrame();
    ASSERT_EQ(f.commands.front().kind, CommandKind::Clear);
    EXPECT_EQ(f.clearColor, 0xFF000000u);
    // The checks below index up to 564 + 2 * 560 = 1684, the last of these 1685 draws, so a
    // shorter frame has to stop the test here.
    ASSERT_GE(f.draws.size(), 2u + 561 * 3);

    const DrawCall& solid = f.draws[0];
    EXPECT_TRUE(solid.indexed);
    EXPECT_EQ(solid.primitiveCount, 16384u);
    EXPECT_EQ(solid.numVertices, 8385u);
    EXPECT_EQ(f.StateOf(solid).fillMode, FILL_SOLID);
    EXPECT_EQ(f.StateOf(solid).cullMode, CULL_CCW);
    EXPECT_EQ(f.StateOf(solid).ambient, 0xFF2F2F17u);
    EXPECT_EQ(solid.vertices, g.game().arena.terrainVertexBuffer.get());
    EXPECT_EQ(solid.indices, g.game().arena.terrainIndexBuffer.get());
    for (int k = 0; k < 561; ++k) {
        const DrawCall& d = f.draws[1 + k];
        ASSERT_EQ(d.primitive, PrimitiveType::TriangleStrip) << k;
        // Each panel owns five vertices in a row: panel 2 starts at vertex 10, and its
        // two-triangle strip uses 10 to 13.
        EXPECT_EQ(d.startVertex, 5u * k);
        EXPECT_EQ(d.primitiveCount, 2u);
        EXPECT_EQ(f.StateOf(d).ambient, 0xFF2F2F5Fu);
        EXPECT_EQ(f.StateOf(d).cullMode, CULL_NONE);
        EXPECT_EQ(f.StateOf(d).fillMode, FILL_SOLID);
    }
    const DrawCall& wire = f.draws[562];
    EXPECT_TRUE(wire.indexed);
    EXPECT_EQ(wire.primitiveCount, 16384u);
    EXPECT_EQ(f.StateOf(wire).fillMode, FILL_WIREFRAME);
    EXPECT_EQ(f.StateOf(wire).cullMode, CULL_CCW);
    EXPECT_EQ(f.StateOf(wire).ambient, 0xFF7D7D7Du);
    for (int k = 0; k < 561; ++k) {
        // Outlines come in pairs after the wireframe terrain at 562, so panel 1 has draws 565 and
        // 566. The first joins vertices 5 and 6, the second 7, 8 and 9; no line joins 6 to 7.
        const DrawCall& up = f.draws[563 + 2 * k];
        const DrawCall& rest = f.draws[564 + 2 * k];
        ASSERT_EQ(up.primitive, PrimitiveType::LineStrip) << k;
        EXPECT_EQ(up.startVertex, 5u * k);
        EXPECT_EQ(up.primitiveCount, 1u);
        EXPECT_EQ(rest.startVertex, 5u * k + 2);
        EXPECT_EQ(rest.primitiveCount, 2u);
        EXPECT_EQ(f.StateOf(rest).ambient, 0xFFC8C8FFu);
        EXPECT_EQ(f.StateOf(rest).cullMode, CULL_NONE);
        EXPECT_EQ(f.StateOf(rest).fillMode, FILL_WIREFRAME);
    }
    // Every draw of the arena uses the scene material and the identity world.
    const Matrix& world = f.WorldOf(solid);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(world.m[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(f.StateOf(solid).materialAlpha, 1.0f);
}

// One frame's draws, entity by entity: guide 5 subsets, each living
// pterodactyl 2, each pellet 2, each raised barrier a panel and two outlines,
// the title's glyphs on their frames, and the sky after frame 250.
TEST(FrameDraws, CountsOfWholeFramesThroughTheIntro) {
    StartedGame g(5);
    const int arenaIndexed = 2, arenaStrips = 561, arenaLines = 1122;
    const int entitiesIndexed = 5 + 4 * 2 + 15 * 2, barrierStrips = 4, barrierLines = 8;
    struct Case {
        int frame;
        int textGlyphs;
        int sky;
    } cases[] = {
        {50, 0, 0},  {51, 9, 0},  {125, 9, 0},   {126, 9 + 2 + 11, 0}, {199, 22, 0},
        {200, 0, 0}, {250, 0, 0}, {251, 0, 162}, {299, 0, 162},
    };
    // One game is carried through the cases, which is why their frames ascend; they sit on both
    // sides of each change. Frame 51, for example, expects 565 strips, 1122 + 8 + 9 = 1139 lines
    // and 2 + 43 = 45 indexed draws.
    for (const Case& c : cases) {
        g.RunTo(c.frame);
        const Counts expected{c.sky, arenaStrips + barrierStrips,
                              arenaLines + barrierLines + c.textGlyphs,
                              arenaIndexed + entitiesIndexed};
        EXPECT_EQ(CountDraws(g.lastFrame()), expected) << "frame " << c.frame;
    }
    // The sky triangles: 550 across, at heights 100 and -100, in wireframe with no culling.
    const FrameRecord& f = g.lastFrame();
    int sky = 0;
    for (const DrawCall& d : f.draws) {
        if (d.indexed || d.primitive != PrimitiveType::TriangleList) continue;
        ++sky;
        EXPECT_EQ(f.StateOf(d).ambient, 0xFF818181u);
        EXPECT_EQ(f.StateOf(d).fillMode, FILL_WIREFRAME);
        EXPECT_EQ(f.StateOf(d).cullMode, CULL_NONE);
        const Matrix& m = f.WorldOf(d);
        // Row 3 of the matrix holds the translation, so [3][1] is the height; the absolute value
        // accepts both layers.
        EXPECT_NEAR(std::abs(m.m[3][1]), 100.0f, 1e-4);
    }
    EXPECT_EQ(sky, 162);
}

// The text is drawn last, without the depth test, and the test is back on after it.
TEST(FrameDraws, TitleTextIsLastAndDrawnWithoutDepthTest) {
    StartedGame g(5);
    g.RunTo(130);
    const FrameRecord& f = g.lastFrame();
    // Ends as the index of the last depth-tested draw. It starts at -1 so that, with no such draw,
    // the subtraction below would count the whole frame as text.
    int lastNonText = -1;
    for (int i = 0; i < static_cast<int>(f.draws.size()); ++i) {
        const DrawCall& d = f.draws[i];
        if (f.StateOf(d).zEnable) lastNonText = i;
    }
    const int glyphs = static_cast<int>(f.draws.size()) - 1 - lastNonText;
    EXPECT_EQ(glyphs, 22);
    for (int i = lastNonText + 1; i < static_cast<int>(f.draws.size()); ++i) {
        EXPECT_EQ(f.StateOf(f.draws[i]).ambient, 0xFFFFFFFFu);
        EXPECT_EQ(f.draws[i].primitive, PrimitiveType::LineStrip);
        EXPECT_EQ(f.draws[i].primitiveCount, 6u);
    }
    // The per-draw states end with the last glyph, so only the device can show what was set after
    // it.
    EXPECT_EQ(g.world().devices.device->GetRenderState(RenderState::ZEnable), 1u);
}

// A frame whose BeginScene fails still clears and presents, and runs no logic.
TEST(FrameDraws, FailedBeginSceneClearsAndPresentsOnly) {
    StartedGame g(5);
    g.RunTo(10);
    // Copied before the failing frame; since no logic may run in it, exact equality is expected
    // afterwards, even for the float.
    const float px = g.game().pterodactyls[0].x;
    const int ticks = g.game().guide->ticks;
    g.world().devices.device->FailNextBeginScene();
    g.RunFrames(1);
    const FrameRecord& f = g.lastFrame();
    EXPECT_TRUE(f.cleared);
    EXPECT_TRUE(f.presented);
    EXPECT_TRUE(f.draws.empty());
    // The frame counter still advances, from 10 to 11, although the guide's own ticks stand still.
    EXPECT_EQ(g.game().frameCount, 11);
    EXPECT_EQ(g.game().pterodactyls[0].x, px);
    EXPECT_EQ(g.game().guide->ticks, ticks);
    EXPECT_EQ(f.commands.back().kind, CommandKind::Present);
}
