#include <gtest/gtest.h>

#include "app/app.h"
#include "flow/world.h"
#include "platform/headless_system.h"
#include "platform/pacing.h"

using namespace platform;

namespace {
// A started game on a headless system with no sound.
struct Started {
    Started() {
        system.echoDebug = false;
        system.calendarTime = 7;
        EXPECT_TRUE(StartGame(system));
    }
    ~Started() { ResetWorld(nullptr); }
    HeadlessSystem system;
    FrameLoop loop;
};
}  // namespace

TEST(FrameLoop, FirstFrameIsFrameOneAndEachPassRunsOneFrameOrOneEvent) {
    Started g;
    EXPECT_EQ(TheWorld().frameCount, 0);
    ASSERT_TRUE(FramePass(g.system, g.loop));
    EXPECT_EQ(TheWorld().frameCount, 1);
    EXPECT_TRUE(TheWorld().device->LastFrame().presented);
    // A burst of three messages costs three passes without a frame.
    for (int i = 0; i < 3; ++i) g.system.events.push_back({EventKind::Other});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(FramePass(g.system, g.loop));
        EXPECT_EQ(TheWorld().frameCount, 1);
    }
    ASSERT_TRUE(FramePass(g.system, g.loop));
    EXPECT_EQ(TheWorld().frameCount, 2);
}

TEST(FrameLoop, EscapeFrameIsPresentedAndNoFrameFollows) {
    Started g;
    ASSERT_TRUE(FramePass(g.system, g.loop));
    g.system.keysHeld = {VK_ESCAPE, VK_UP};
    EXPECT_FALSE(FramePass(g.system, g.loop));
    EXPECT_EQ(TheWorld().frameCount, 2);
    EXPECT_TRUE(TheWorld().device->LastFrame().presented);
    EXPECT_FALSE(FramePass(g.system, g.loop));
    EXPECT_EQ(TheWorld().frameCount, 2);
    // Escape ends the loop without the release path.
    EXPECT_NE(TheWorld().device, nullptr);
}

TEST(FrameLoop, DestroyReleasesEverythingAndRunsNoFurtherFrame) {
    Started g;
    ASSERT_TRUE(FramePass(g.system, g.loop));
    g.system.events.push_back({EventKind::Destroy});
    EXPECT_FALSE(FramePass(g.system, g.loop));
    World& w = TheWorld();
    EXPECT_TRUE(g.loop.released);
    EXPECT_EQ(w.device, nullptr);
    EXPECT_EQ(w.direct3D, nullptr);
    EXPECT_EQ(w.guide, nullptr);
    EXPECT_EQ(w.pyramid, nullptr);
    EXPECT_EQ(w.sceneMaterial, nullptr);
    EXPECT_EQ(w.arena.terrainVertexBuffer, nullptr);
    EXPECT_EQ(w.arena.skyVertexBuffer, nullptr);
    EXPECT_FALSE(FramePass(g.system, g.loop));
    EXPECT_EQ(w.frameCount, 1);
}

TEST(FrameLoop, WithoutFocusFramesRunButNoInputIsRead) {
    Started g;
    g.system.focus = false;
    g.system.keysHeld = {VK_ESCAPE};
    g.system.cursorX = 460;
    const int setBefore = g.system.setCursorCalls;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(FramePass(g.system, g.loop));
    EXPECT_EQ(TheWorld().frameCount, 5);
    EXPECT_EQ(g.system.cursorX, 460);  // not put back
    EXPECT_EQ(g.system.setCursorCalls, setBefore);
    g.system.focus = true;
    EXPECT_FALSE(FramePass(g.system, g.loop));  // Escape is read again
}

TEST(FrameLoop, EachFrameLastsTwentyFourMillisecondsAcrossTheClockWrap) {
    Started g;
    g.system.tick = 0xFFFFFFF0u;
    ASSERT_TRUE(FramePass(g.system, g.loop));
    EXPECT_EQ(g.system.tick, 0xFFFFFFF0u + 24u);  // wrapped to 8
    EXPECT_EQ(g.system.tick, 8u);
    ASSERT_TRUE(FramePass(g.system, g.loop));
    EXPECT_EQ(g.system.tick, 32u);
}

TEST(Pacing, SleepsUntilTheLastMillisecondsAndSpinsTheRest) {
    // A clock that moves one millisecond per read, and by whatever is slept: the
    // wait ends at the first read at or past the deadline, having slept through
    // all but the last two milliseconds.
    for (uint32_t start : {0u, 1000u, 0xFFFFFFFAu}) {
        uint32_t now = start, last = start, slept = 0;
        PaceFrame(
            start, 24, 2,
            [&] {
                last = now++;
                return last;
            },
            [&](uint32_t ms) {
                slept += ms;
                now += ms;
            });
        EXPECT_EQ(ElapsedMs(last, start), 24u) << start;
        EXPECT_EQ(slept, 22u) << start;
    }
}
