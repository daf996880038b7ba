// A whole game started on the headless system, for tests that run frames.
#pragma once

#include "app/app.h"
#include "flow/world.h"
#include "platform/headless_system.h"

struct StartedGame {
    explicit StartedGame(uint32_t seed = 1, bool sound = true);
    ~StartedGame();
    // Runs passes of the loop until `frames` more frames have run.
    void RunFrames(int frames);
    // Runs frames until frameCount reaches `frame`.
    void RunTo(int frame);
    World& world() { return TheWorld(); }
    const platform::FrameRecord& lastFrame() { return TheWorld().device->LastFrame(); }

    platform::HeadlessSystem system;
    FrameLoop loop;
};
