// What a frame of the game costs without rendering, what start-up costs, and
// what the mixer costs per second of sound.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/headless_game.h"
#include "platform/audio/sound.h"

namespace {

// A game in play: welcomed at frame 300, pellets out, every entity moving;
// each iteration is one whole frame pass (input steps, logic, recording).
void BM_FrameLogic(benchmark::State& state) {
    HeadlessGame game;
    game.system.echoDebug = false;
    game.Start(42);
    Game& g = game.game();
    std::vector<int16_t> audio;
    while (g.frameCount < 400) {
        if (g.frameCount == 299) {
            g.player->x = 64;
            g.player->z = 33;
        }
        game.StepFrame(FrameInput{});
        audio.clear();
        game.MixFrameAudio(&audio);
    }
    FrameInput walk;
    walk.Hold(Key::Up);
    for (auto _ : state) {
        walk.mouseDx = (g.frameCount % 7) - 3;
        game.StepFrame(walk);
        audio.clear();
        game.MixFrameAudio(&audio);
    }
}
BENCHMARK(BM_FrameLogic)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// From nothing to the first presented frame, without a window or a GPU.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<HeadlessGame>();
        game->system.echoDebug = false;
        game->Start(42);
        game->StepFrame(FrameInput{});
        benchmark::DoNotOptimize(game->world.devices.device->LastFrame().draws.size());
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One second of output at 44100 Hz with ten voices playing: mono and stereo
// sources at the three rates the game's sounds use, panned and attenuated.
void BM_MixOneSecondTenVoices(benchmark::State& state) {
    auto device = platform::CreateHeadlessSoundDevice(44100);
    const uint32_t rates[3] = {22050, 32000, 44100};
    std::vector<platform::SoundBuffer*> buffers;
    for (int i = 0; i < 10; ++i) {
        const uint16_t channels = static_cast<uint16_t>(1 + i % 2);
        const uint32_t rate = rates[i % 3];
        platform::WaveFormat f{
            1, channels, rate, rate * 2u * channels, static_cast<uint16_t>(2 * channels), 16};
        const uint32_t bytes = rate * 2u * channels * 3;  // three seconds
        platform::SoundBuffer* b = device->CreateSoundBuffer(f, bytes);
        void *p1, *p2;
        uint32_t n1, n2;
        b->Lock(0, bytes, &p1, &n1, &p2, &n2);
        auto* s = static_cast<int16_t*>(p1);
        for (uint32_t k = 0; k < n1 / 2; ++k) s[k] = static_cast<int16_t>((k * 37) % 20000 - 10000);
        b->Unlock(p1, n1, p2, n2);
        b->SetPan(-3000 + 600 * i);
        b->SetVolume(-100 * i);
        b->Play(platform::SOUND_PLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(2 * 44100);
    for (auto _ : state) {
        device->Mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    for (auto* b : buffers) b->Release();
}
BENCHMARK(BM_MixOneSecondTenVoices)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
