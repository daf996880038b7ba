// velmarond-sim: the same game code, frame for frame, on the headless system:
// a virtual clock, scripted input, no pacing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_game.h"
#include "record/input_script.h"
#include "tools/sim/monkey.h"

namespace platform {
class OffscreenGl;
}

struct SimOptions {
    uint32_t seed = 0;
    int32_t frames = 1;
    InputScript input;
    bool renderGl = false;
    std::vector<std::pair<int32_t, std::string>> screenshots;
    // When set, a monkey of this seed plays instead of the script.
    std::optional<uint32_t> monkeySeed;
};

class Simulation {
    // Declared first so that they go last: the game's buffers and its device
    // are freed while the context they were drawn with still exists.
    std::unique_ptr<platform::OffscreenGl> gl_;
    std::unique_ptr<platform::FrameExecutor> timing_;
    std::optional<Monkey> monkey_;

  public:
    Simulation();
    ~Simulation();
    // Opens the offscreen context when asked, then starts the game.
    bool Start(const SimOptions& options, std::string* error);
    // Runs passes of the loop until one frame has run (true), or the loop ends (false).
    bool StepFrame();
    // The picture the last frame presented, 800 x 600 RGBA, top row first.
    bool ReadPicture(std::vector<uint8_t>* rgba);

    Game& game() { return headless.game(); }

    HeadlessGame headless;
    SimOptions options;
    double renderMicros = 0;  // time spent executing the last frame's commands
    bool drawing = true;      // whether the next frame's commands are executed, with --render gl
    // When above 0, the next frame's commands are executed that many times
    // more once it is drawn, and each of those times kept (--repeat-frame).
    int32_t repeatNext = 0;
    std::vector<float> repeatMicros;
    double repeatTotalMicros = 0;  // all of it, with the untimed execution before them
    bool lastPlaced = false;       // the last frame began with a placement
};

int RunSim(int argc, char** argv);
