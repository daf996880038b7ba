#include <gtest/gtest.h>

#include "app/app.h"
#include "flow/world.h"
#include "platform/system/headless_system.h"
#include "platform/system/pacing.h"

using namespace platform;

namespace {
// A started game on a headless system with no sound.
struct Started {
    Started() {
        system.echoDebug = false;
        system.calendarTime = 7;
        EXPECT_TRUE(StartGame(world, 7));
    }
    HeadlessSystem system;
    World world{&system};
    FrameLoop loop;
};
}  // namespace

TEST(FrameLoop, FirstFrameIsFrameOneAndEachPassRunsOneFrameOrOneEvent) {
    Started g;
    EXPECT_EQ(g.world.game.frameCount, 0);
    ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 1);
    EXPECT_TRUE(g.world.devices.device->LastFrame().presented);
    // A burst of three messages costs three passes without a frame.
    for (int i = 0; i < 3; ++i) g.system.events.push_back({EventKind::Other});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(FramePass(g.world, g.loop));
        EXPECT_EQ(g.world.game.frameCount, 1);
    }
    ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 2);
}

TEST(FrameLoop, EscapeFrameIsPresentedAndNoFrameFollows) {
    Started g;
    ASSERT_TRUE(FramePass(g.world, g.loop));
    g.system.input.Hold(Key::Escape);
    g.system.input.Hold(Key::Up);
    EXPECT_FALSE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 2);
    EXPECT_TRUE(g.world.devices.device->LastFrame().presented);
    EXPECT_FALSE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 2);
    // Escape ends the loop without the release path.
    EXPECT_NE(g.world.devices.device, nullptr);
}

TEST(FrameLoop, DestroyReleasesEverythingAndRunsNoFurtherFrame) {
    Started g;
    ASSERT_TRUE(FramePass(g.world, g.loop));
    g.system.events.push_back({EventKind::Destroy});
    EXPECT_FALSE(FramePass(g.world, g.loop));
    const Game& w = g.world.game;
    EXPECT_TRUE(g.loop.released);
    EXPECT_EQ(g.world.devices.device, nullptr);
    EXPECT_EQ(g.world.devices.graphics, nullptr);
    EXPECT_EQ(w.guide, nullptr);
    EXPECT_EQ(w.pyramid, nullptr);
    EXPECT_EQ(w.sceneMaterial, nullptr);
    EXPECT_EQ(w.arena.terrainVertexBuffer, nullptr);
    EXPECT_EQ(w.arena.skyVertexBuffer, nullptr);
    EXPECT_FALSE(FramePass(g.world, g.loop));
    EXPECT_EQ(w.frameCount, 1);
}

TEST(FrameLoop, WithoutFocusFramesRunButNoInputIsRead) {
    Started g;
    g.system.input.focus = false;
    g.system.input.Hold(Key::Escape);
    g.system.cursorX = 460;
    const int setBefore = g.system.setCursorCalls;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 5);
    EXPECT_EQ(g.system.cursorX, 460);  // not put back
    EXPECT_EQ(g.system.setCursorCalls, setBefore);
    g.system.input.focus = true;
    EXPECT_FALSE(FramePass(g.world, g.loop));  // Escape is read again
}

TEST(FrameLoop, EachFrameLastsTwentyFourMillisecondsAcrossTheClockWrap) {
    Started g;
    g.system.tick = 0xFFFFFFF0u;
    ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.system.tick, 0xFFFFFFF0u + 24u);  // wrapped to 8
    EXPECT_EQ(g.system.tick, 8u);
    ASSERT_TRUE(FramePass(g.world, g.loop));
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
