#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

#include "flow/world.h"
#include "support/drawn.h"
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

// The arena opens every frame, drawn in place (no world transform) and
// opaque: first the solid ground and the wall panels, then, over them, the
// ground's grid on the very same triangles and every panel's outline, each
// brighter than the faces under it so that the lines show. The ground is seen
// from above only; the walls, thin sheets, from both sides.
TEST(FrameDraws, TheArenaIsDrawnSolidThenItsLinesOverIt) {
    StartedGame g(3);
    g.RunTo(2);
    const FrameRecord& f = g.lastFrame();
    ASSERT_EQ(f.commands.front().kind, CommandKind::Clear);
    EXPECT_EQ(f.clearColor & 0xFFFFFFu, 0u) << "on black";
    const Arena& arena = g.game().arena;

    std::vector<const DrawCall*> ground, panels, outlines;
    int lastSolid = -1, firstLine = static_cast<int>(f.draws.size());
    for (int i = 0; i < static_cast<int>(f.draws.size()); ++i) {
        const DrawCall& d = f.draws[i];
        const bool isGround = d.vertices == arena.terrainVertexBuffer.get();
        if (!isGround && d.vertices != arena.wallVertexBuffer.get()) continue;
        EXPECT_EQ(f.StateOf(d).materialAlpha, 1.0f);
        const Matrix& w = f.WorldOf(d);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(w.m[r][c], r == c ? 1.0f : 0.0f) << i;
        const bool solid =
            f.StateOf(d).fillMode == FILL_SOLID && d.primitive != PrimitiveType::LineStrip;
        if (solid)
            lastSolid = i;
        else
            firstLine = std::min(firstLine, i);
        if (isGround)
            ground.push_back(&d);
        else
            (solid ? panels : outlines).push_back(&d);
    }
    EXPECT_LT(lastSolid, firstLine) << "every face before any line";

    ASSERT_EQ(ground.size(), 2u);
    const DrawCall& faces = *ground[0];
    const DrawCall& grid = *ground[1];
    EXPECT_TRUE(SameGeometry(f, faces, grid));
    EXPECT_EQ(faces.indices, arena.terrainIndexBuffer.get());
    EXPECT_EQ(faces.primitiveCount, arena.terrainIndexBuffer->Length() / 6) << "every triangle";
    EXPECT_EQ(f.StateOf(faces).fillMode, FILL_SOLID);
    EXPECT_EQ(f.StateOf(grid).fillMode, FILL_WIREFRAME);
    EXPECT_GT(Brightness(f.StateOf(grid).ambient), Brightness(f.StateOf(faces).ambient) + 100);
    for (const DrawCall* d : ground) EXPECT_NE(f.StateOf(*d).cullMode, CULL_NONE);

    // Every panel of the maze, each corner of it on an outline drawn after it.
    ASSERT_EQ(panels.size(), 561u);
    std::vector<std::array<float, 3>> onOutlines;
    for (const DrawCall* o : outlines) {
        EXPECT_EQ(f.StateOf(*o).cullMode, CULL_NONE);
        EXPECT_GT(Brightness(f.StateOf(*o).ambient),
                  Brightness(f.StateOf(*panels[0]).ambient) + 100);
        for (uint32_t i = 0; i <= o->primitiveCount; ++i) {
            const Vec3 v = ModelVertex(*o, o->startVertex + i);
            onOutlines.push_back({v.x, v.y, v.z});
        }
    }
    std::sort(onOutlines.begin(), onOutlines.end());
    for (const DrawCall* p : panels) {
        EXPECT_EQ(p->primitive, PrimitiveType::TriangleStrip);
        EXPECT_EQ(f.StateOf(*p).cullMode, CULL_NONE);
        for (uint32_t i = 0; i < p->primitiveCount + 2; ++i) {
            const Vec3 v = ModelVertex(*p, p->startVertex + i);
            EXPECT_TRUE(std::binary_search(onOutlines.begin(), onOutlines.end(),
                                           std::array<float, 3>{v.x, v.y, v.z}))
                << "panel from vertex " << p->startVertex;
        }
    }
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
