// What a frame of the game costs without rendering, what start-up costs, and
// what the mixer costs per second of sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/app.h"
#include "flow/world.h"
#include "platform/headless_system.h"
#include "platform/sound.h"

namespace {

// A game started on the headless system with the harness's mixer.
void StartHeadless(platform::HeadlessSystem& system) {
    system.echoDebug = false;
    system.calendarTime = 42;
    system.soundFactory = platform::CreateHarnessSound;
    StartGame(system);
}

// A game in play: welcomed at frame 300, pellets out, every entity moving;
// each iteration is one whole frame pass (input steps, logic, recording).
void BM_FrameLogic(benchmark::State& state) {
    platform::HeadlessSystem system;
    StartHeadless(system);
    FrameLoop loop;
    std::vector<int16_t> audio(2 * 1059);
    while (TheWorld().frameCount < 400) {
        if (TheWorld().frameCount == 299) {
            TheWorld().player->x = 64;
            TheWorld().player->z = 33;
        }
        FramePass(system, loop);
        TheWorld().directSound->Mix(audio.data(), 1058);
    }
    system.keysHeld = {platform::VK_UP};
    for (auto _ : state) {
        system.cursorX = 400 + (TheWorld().frameCount % 7) - 3;
        FramePass(system, loop);
        TheWorld().directSound->Mix(audio.data(), 1058);
    }
    ResetWorld(nullptr);
}
BENCHMARK(BM_FrameLogic)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// From nothing to the first presented frame, without a window or a GPU.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        platform::HeadlessSystem system;
        StartHeadless(system);
        FrameLoop loop;
        FramePass(system, loop);
        benchmark::DoNotOptimize(TheWorld().device->LastFrame().draws.size());
        state.PauseTiming();
        ResetWorld(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One second of output at 44100 Hz with ten voices playing: mono and stereo
// sources at the three rates the game's sounds use, panned and attenuated.
void BM_MixOneSecondTenVoices(benchmark::State& state) {
    auto device = platform::CreateHeadlessSoundDevice(44100);
    const uint32_t rates[3] = {22050, 32000, 44100};
    std::vector<platform::SoundBuffer*> buffers;
    for (int i = 0; i < 10; ++i) {
        const uint16_t channels = static_cast<uint16_t>(1 + i % 2);
        const uint32_t rate = rates[i % 3];
        platform::WaveFormat f{1, channels, rate, rate * 2u * channels,
                               static_cast<uint16_t>(2 * channels), 16};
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
BENCHMARK(BM_MixOneSecondTenVoices)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
