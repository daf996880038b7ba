// A whole game on the headless system: how the harness, the tests and the
// benchmarks start and run one, frame by frame, with the harness's mixer.
#pragma once

#include <cstdint>
#include <vector>

#include "app/app.h"
#include "core/frame_input.h"
#include "platform/system/headless_system.h"

class HeadlessGame {
  public:
    HeadlessGame() = default;
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Starts the game with `seed` where the game would read the calendar, and
    // the harness's mixer unless `sound` is false. Set system.executor (and
    // system.echoDebug) before, when wanted. False when start-up failed.
    bool Start(uint32_t seed, bool sound = true);
    // Runs passes of the loop with `input` held until one more frame has run
    // (true), or the loop ends first (false). The frame's soundStarts start empty.
    bool StepFrame(const FrameInput& input);
    // The sound of the frames run since the last call, mixed: exactly 24 ms a
    // frame on average (whole sample frames, the remainder carried), stereo
    // 16-bit at 44100 Hz, appended to `out`. Silence without a sound device.
    void MixFrameAudio(std::vector<int16_t>* out);

    Game& game() { return world.game; }

    platform::HeadlessSystem system;
    World world{&system};
    FrameLoop loop;

  private:
    uint64_t audioFramesDone_ = 0;
};
