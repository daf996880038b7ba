/*
 * Steps a headless game by its own frame counter: RunFrames turns a number of frames into a target
 * for RunTo, which does nothing if that frame is already reached.
 */
#include "support/started_game.h"

#include <gtest/gtest.h>

StartedGame::StartedGame(uint32_t seed, bool sound) {
    headless.system.echoDebug = false;
    EXPECT_TRUE(headless.Start(seed, sound));
}

void StartedGame::RunFrames(int frames) {
    RunTo(game().frameCount + frames);
}

void StartedGame::RunTo(int frame) {
    std::vector<int16_t> scratch;
    while (game().frameCount < frame) {
        ASSERT_TRUE(headless.StepFrame(input)) << "the loop ended at frame " << game().frameCount;
        scratch.clear();
        headless.MixFrameAudio(&scratch);
    }
}
