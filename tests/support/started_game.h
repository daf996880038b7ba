// A whole game started on the headless system, for tests that run frames.
#pragma once

#include "app/headless_game.h"

struct StartedGame {
    explicit StartedGame(uint32_t seed = 1, bool sound = true);
    // Runs `frames` more frames with `input` held, the harness's 24 ms of
    // sound mixed after each, so that sounds end when they should.
    void RunFrames(int frames);
    // Runs frames until frameCount reaches `frame`.
    void RunTo(int frame);
    World& world() { return headless.world; }
    Game& game() { return headless.world.game; }
    const platform::FrameRecord& lastFrame() { return headless.world.devices.device->LastFrame(); }

    HeadlessGame headless;
    FrameInput input;  // held in every frame RunFrames runs
};
