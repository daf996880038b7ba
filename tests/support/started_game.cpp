#include "support/started_game.h"

#include <gtest/gtest.h>

#include "platform/sound.h"


StartedGame::StartedGame(uint32_t seed, bool sound) {
    system.echoDebug = false;
    system.calendarTime = seed;
    if (sound) system.soundFactory = platform::CreateHarnessSound;
    EXPECT_TRUE(StartGame(system));
}

StartedGame::~StartedGame() { ResetWorld(nullptr); }

void StartedGame::RunFrames(int frames) { RunTo(TheWorld().frameCount + frames); }

void StartedGame::RunTo(int frame) {
    // As the harness does: the mixer plays 24 ms of sound for every frame, so
    // sounds end when they should.
    std::vector<int16_t> scratch(2 * 1059);
    while (TheWorld().frameCount < frame) {
        TheWorld().soundStarts.clear();
        ASSERT_TRUE(FramePass(system, loop)) << "the loop ended at frame " << TheWorld().frameCount;
        if (TheWorld().directSound) TheWorld().directSound->Mix(scratch.data(), 1058);
    }
}
