#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/app.h"
#include "flow/world.h"
#include "platform/audio/sound.h"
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

namespace {
// Counts what the frame loop hands the executor: the game's frames and what
// is drawn over them.
struct CountingExecutor : FrameExecutor {
    void Execute(const FrameRecord& frame) override {
        ++executed;
        if (frame.cleared) ++cleared;  // the game's frames clear; what goes over them does not
        lastDraws = frame.draws.size();
    }
    int executed = 0, cleared = 0;
    size_t lastDraws = 0;
};

struct StartedWithExecutor {
    StartedWithExecutor() {
        system.echoDebug = false;
        system.executor = &executor;
        EXPECT_TRUE(StartGame(world, 7));
    }
    CountingExecutor executor;
    HeadlessSystem system;
    World world{&system};
    FrameLoop loop;
};
}  // namespace

TEST(FrameLoop, PausedNoFrameRunsNoInputIsReadAndThePictureIsDrawnOnceDimmed) {
    StartedWithExecutor g;
    ASSERT_TRUE(FramePass(g.world, g.loop));
    ASSERT_EQ(g.executor.executed, 1);
    g.system.events.push_back({EventKind::Pause});
    ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_TRUE(g.loop.paused);
    // Escape held while paused is not read: it neither quits nor runs a frame.
    g.system.input.Hold(Key::Escape);
    const uint32_t tick = g.system.tick;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 1);
    // Each paused pass waits its 24 ms, so that waiting costs nothing.
    EXPECT_EQ(g.system.tick - tick, 5u * 24u);
    // The last frame drawn again once, and the shade and the word over it.
    EXPECT_EQ(g.executor.executed, 3);
    EXPECT_EQ(g.executor.cleared, 2);
    EXPECT_GT(g.executor.lastDraws, 6u);  // the shade and six letters
    // Asked to pause again while paused (the page lost its pointer): still paused.
    g.system.events.push_back({EventKind::Suspend});
    ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_TRUE(g.loop.paused);
    g.system.input = FrameInput{};
    g.system.events.push_back({EventKind::Pause});
    ASSERT_TRUE(FramePass(g.world, g.loop));
    ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.world.game.frameCount, 2);
    EXPECT_EQ(g.executor.executed, 4);
    g.system.events.push_back({EventKind::Suspend});
    g.system.events.push_back({EventKind::Resume});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_FALSE(g.loop.paused);
    EXPECT_EQ(g.world.game.frameCount, 3);
}

TEST(FrameLoop, VolumeKeysStepByTenWithinItsRangeAndMuteTellingEachChange) {
    StartedWithExecutor g;
    std::vector<std::pair<int, bool>> told;
    g.loop.soundChanged = [&](int volume, bool muted) { told.emplace_back(volume, muted); };
    struct Step {
        EventKind key;
        int volume;
        bool muted;
    };
    const Step steps[] = {
        {EventKind::VolumeUp, 100, false},  // already at the top: nothing to tell
        {EventKind::VolumeDown, 90, false}, {EventKind::Mute, 90, true},
        {EventKind::VolumeDown, 80, true},  // down stays muted
        {EventKind::VolumeUp, 90, false},   // up sounds again
        {EventKind::Mute, 90, true},        {EventKind::Mute, 90, false},
    };
    size_t expectTold = 0;
    for (const Step& s : steps) {
        const std::pair<int, bool> before{g.loop.volume, g.loop.muted};
        g.system.events.push_back({s.key});
        ASSERT_TRUE(FramePass(g.world, g.loop));
        EXPECT_EQ(g.loop.volume, s.volume);
        EXPECT_EQ(g.loop.muted, s.muted);
        if (before != std::pair{s.volume, s.muted}) ++expectTold;
        ASSERT_EQ(told.size(), expectTold);
        if (expectTold > 0) {
            EXPECT_EQ(told.back(), (std::pair{s.volume, s.muted}));
        }
    }
    for (int i = 0; i < 12; ++i) g.system.events.push_back({EventKind::VolumeDown});
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(FramePass(g.world, g.loop));
    EXPECT_EQ(g.loop.volume, 0);
    EXPECT_EQ(g.world.game.frameCount, 0);  // the keys ran no frame
}

// The sound device is told the pause and the volume: paused, the game's
// sound (the track is playing from the first frame) fades to silence.
TEST(FrameLoop, ThePauseAndTheVolumeReachTheSoundDevice) {
    HeadlessSystem system;
    system.echoDebug = false;
    system.soundFactory = CreateHarnessSound;
    World world{&system};
    ASSERT_TRUE(StartGame(world, 7));
    ASSERT_NE(world.devices.audio, nullptr);
    FrameLoop loop;
    auto loudest = [&](int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        world.devices.audio->Mix(out.data(), frames);
        int most = 0;
        for (int16_t v : out) most = std::max(most, std::abs(static_cast<int>(v)));
        return most;
    };
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(FramePass(world, loop));
    ASSERT_GT(loudest(2000), 1000) << "the track plays";
    system.events.push_back({EventKind::Pause});
    ASSERT_TRUE(FramePass(world, loop));
    loudest(1000);  // the fade
    EXPECT_EQ(loudest(2000), 0);
    system.events.push_back({EventKind::Pause});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(FramePass(world, loop));
    loudest(1000);  // the glide back up
    const int full = loudest(4000);
    EXPECT_GT(full, 1000);
    system.events.push_back({EventKind::Mute});
    ASSERT_TRUE(FramePass(world, loop));
    loudest(1000);
    EXPECT_EQ(loudest(2000), 0) << "muted";
}

TEST(FrameLoop, TheVolumeLineIsDrawnOverTheFramesForASecond) {
    StartedWithExecutor g;
    g.system.events.push_back({EventKind::VolumeDown});
    ASSERT_TRUE(FramePass(g.world, g.loop));
    // 1000 ms is 41 frames and a bit: the line over each of the first 42.
    int overlaid = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        const int before = g.executor.executed;
        ASSERT_TRUE(FramePass(g.world, g.loop));
        const int drawn = g.executor.executed - before;
        ASSERT_TRUE(drawn == 1 || drawn == 2) << frame;
        if (drawn == 2) {
            EXPECT_EQ(overlaid, frame - 1) << "the line came back at frame " << frame;
            ++overlaid;
        }
    }
    EXPECT_EQ(overlaid, 42);
    EXPECT_EQ(g.executor.cleared, 60);
}
