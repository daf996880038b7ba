#include "app/headless_game.h"

#include "platform/audio/sound.h"

namespace {
constexpr uint64_t kAudioRate = 44100;
constexpr uint64_t kFrameMs = 24;
}  // namespace

bool HeadlessGame::Start(uint32_t seed, bool sound) {
    system.calendarTime = seed;
    system.soundFactory = sound ? platform::CreateHarnessSound : nullptr;
    return StartGame(world, seed);
}

bool HeadlessGame::StepFrame(const FrameInput& input) {
    Game& g = world.game;
    const int32_t next = g.frameCount + 1;
    system.input = input;
    g.soundStarts.clear();
    while (g.frameCount < next) {
        // The frame that asks to quit still completes, so it counts as run; the next call returns
        // false.
        if (!FramePass(world, loop)) return g.frameCount == next;
    }
    return true;
}

void HeadlessGame::MixFrameAudio(std::vector<int16_t>* out) {
    // Working from the running total carries the fraction: totals 1058, 2116, 3175 give 1058,
    // 1058, then 1059 sample frames.
    const uint64_t target =
        static_cast<uint64_t>(world.game.frameCount) * kAudioRate * kFrameMs / 1000;
    const int n = static_cast<int>(target - audioFramesDone_);
    audioFramesDone_ = target;
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(n) * 2, 0);
    if (world.devices.audio) world.devices.audio->Mix(out->data() + at, n);
}
