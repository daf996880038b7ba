#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/overlay.h"
#include "flow/run_frame.h"
#include "flow/world_setup.h"
#include "platform/files/output_file.h"
#include "platform/system/ending_signals.h"
#include "platform/system/last_words.h"
#include "platform/system/pacing.h"
#include "player/keyboard.h"
#include "player/mouse.h"
#include "record/dump.h"
#include "record/recording.h"
#include "render/init_devices.h"

namespace {
constexpr uint32_t kFramePeriodMs = 24;
constexpr int kWidth = 800, kHeight = 600;
}  // namespace

bool StartGame(World& world, uint32_t seed) {
    platform::MainWindow& window = world.devices.system->window();
    if (!window.CreateMainWindow("Velmarond", kWidth, kHeight)) {
        std::fprintf(stderr, "%s\n", window.Error().c_str());
        return false;
    }
    if (!InitDevices(world.devices)) {
        std::fprintf(stderr, "velmarond: the graphics device could not be created\n");
        return false;
    }
    SetupWorld(world, seed);
    window.ShowMainWindow();
    return true;
}

void ReleaseAll(World& world) {
    Game& g = world.game;
    Devices& d = world.devices;
    g.sceneMaterial.reset();
    g.pyramid.reset();
    g.guide.reset();
    g.arena.terrainVertexBuffer.reset();
    g.arena.terrainIndexBuffer.reset();
    g.arena.wallVertexBuffer.reset();
    g.arena.skyVertexBuffer.reset();
    // The buffers were created on this device, so they are let go before it.
    d.device.reset();
    d.graphics.reset();
    d.ReleaseSounds();
}

void ApplySound(World& world, const FrameLoop& loop) {
    if (world.devices.audio) {
        world.devices.audio->SetPlayerLevel(loop.volume, loop.muted);
        world.devices.audio->SetPaused(loop.paused);
    }
}

namespace {

constexpr uint32_t kVolumeShownMs = 1000;
constexpr int kVolumeStep = 10;

platform::FrameExecutor* ExecutorOf(World& world) {
    return world.devices.graphics ? world.devices.graphics->Executor() : nullptr;
}

void SetPaused(World& world, FrameLoop& loop, bool paused) {
    if (paused == loop.paused) return;
    loop.paused = paused;
    loop.redraw = paused;
    ApplySound(world, loop);
    world.devices.system->window().GamePaused(paused);
}

void ChangeSound(World& world, FrameLoop& loop, int volume, bool muted, uint32_t now) {
    volume = std::clamp(volume, 0, 100);
    const bool changed = volume != loop.volume || muted != loop.muted;
    loop.volume = volume;
    loop.muted = muted;
    loop.volumeShown = true;
    loop.volumeShownUntil = now + kVolumeShownMs;
    loop.redraw = loop.paused;
    ApplySound(world, loop);
    if (changed && loop.soundChanged) loop.soundChanged(loop.volume, loop.muted);
}

// The player's controls around the game: they change no frame's input.
void TakeControl(World& world, FrameLoop& loop, platform::EventKind kind) {
    using platform::EventKind;
    const uint32_t now = world.devices.system->clock().TickCount();
    switch (kind) {
        case EventKind::Pause:
            SetPaused(world, loop, !loop.paused);
            break;
        case EventKind::Suspend:
            SetPaused(world, loop, true);
            break;
        case EventKind::Resume:
            SetPaused(world, loop, false);
            break;
        case EventKind::VolumeDown:
            ChangeSound(world, loop, loop.volume - kVolumeStep, loop.muted, now);
            break;
        case EventKind::VolumeUp:
            // A step up sounds again, as it does on any player.
            ChangeSound(world, loop, loop.volume + kVolumeStep, false, now);
            break;
        case EventKind::Mute:
            ChangeSound(world, loop, loop.volume, !loop.muted, now);
            break;
        default:
            break;
    }
}

// Whether the volume's line has had its time by `now`, across the clock's wrap.
bool VolumeLineOver(const FrameLoop& loop, uint32_t now) {
    return loop.volumeShown && platform::ElapsedMs(now, loop.volumeShownUntil) < 0x80000000u;
}

// Draws what is over the picture the executor has just drawn: the shade and
// "PAUSED" while paused, the volume's line while it is up.
void DrawOverlay(World& world, FrameLoop& loop, platform::FrameExecutor& executor) {
    std::vector<OverlayLine> lines;
    if (loop.paused) lines.push_back(CentredLine("PAUSED", -20, 8));
    if (loop.volumeShown)
        lines.push_back(CentredLine(VolumeText(loop.volume, loop.muted), -300, 3));
    if (!loop.paused && lines.empty()) return;
    if (!loop.overlay) loop.overlay = std::make_shared<Overlay>(world.devices.graphics.get());
    if (const platform::FrameRecord* over = loop.overlay->Build(loop.paused, lines))
        executor.Execute(*over);
}

// A paused pass: the picture drawn again when what is over it has changed,
// shown again when a message may have uncovered it; then the frame's wait,
// so that waiting costs nothing.
void PausedPass(World& world, FrameLoop& loop, uint32_t t0) {
    platform::System& system = *world.devices.system;
    if (VolumeLineOver(loop, t0)) {
        loop.volumeShown = false;
        loop.redraw = true;
    }
    if (loop.redraw) {
        if (platform::FrameExecutor* executor = ExecutorOf(world)) {
            executor->Execute(world.devices.device->LastFrame());
            DrawOverlay(world, loop, *executor);
        }
        loop.redraw = false;
        loop.present = true;
    }
    if (loop.present) system.window().Present();
    loop.present = false;
    system.clock().WaitFrameEnd(t0, kFramePeriodMs);
}

}  // namespace

bool FramePass(World& world, FrameLoop& loop) {
    if (loop.quit || loop.released) return false;
    platform::System& system = *world.devices.system;
    platform::Event event;
    if (system.window().PeekEvent(&event)) {
        if (event.kind == platform::EventKind::Destroy) {
            ReleaseAll(world);
            loop.released = true;
        } else {
            TakeControl(world, loop, event.kind);
            loop.present = loop.paused;
        }
        return !loop.released;
    }
    platform::Clock& clock = system.clock();
    // Stamped before the tick is read, so that a frame that waited its 24
    // ticks never shows less than 23 ms since the last stamp.
    if (loop.times != nullptr) loop.times->Start();
    const uint32_t t0 = clock.TickCount();
    if (loop.paused && world.devices.device) {
        PausedPass(world, loop, t0);
        return true;
    }
    if (VolumeLineOver(loop, t0)) loop.volumeShown = false;
    // The source has put its cursor back at the centre if it had the focus.
    const FrameInput input = world.devices.input->ReadFrameInput();
    if (input.focus) {
        if (PollKeyboard(world.game, input) == 1) loop.quit = true;
        PollMouse(world.game, input);
    }
    ++world.game.frameCount;
    platform::Device& device = *world.devices.device;
    const uint64_t presented = device.PresentedFrames();
    RunFrame(world);
    if (loop.times != nullptr) loop.times->LogicDone();
    if (device.PresentedFrames() != presented) {
        // The frame's record is closed: drawn, then shown.
        if (platform::FrameExecutor* executor = ExecutorOf(world)) {
            executor->Execute(device.LastFrame());
            if (loop.volumeShown) DrawOverlay(world, loop, *executor);
        }
        system.window().Present();
    }
    if (loop.times != nullptr) loop.times->DrawingDone();
    clock.WaitFrameEnd(t0, kFramePeriodMs);
    return !loop.quit;
}

namespace {

// What must be finished when the game ends at once (its display lost).
// Before the game has started, nothing is put in place: a game that could not
// start leaves every file as it was.
struct Outputs {
    platform::OutputFile* dump = nullptr;
    platform::OutputFile* times = nullptr;
    Recorder* recorder = nullptr;
    bool started = false;
};

void FinishOutputs(void* context) {
    const Outputs& outputs = *static_cast<const Outputs*>(context);
    if (!outputs.started) {
        if (outputs.dump != nullptr) outputs.dump->Discard();
        if (outputs.times != nullptr) outputs.times->Discard();
        return;
    }
    if (outputs.recorder != nullptr) outputs.recorder->Finish();
    std::string error;
    if (outputs.dump != nullptr && !outputs.dump->Commit(&error))
        std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
    if (outputs.times != nullptr && !outputs.times->Commit(&error))
        std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
}

}  // namespace

int RunGame(platform::System& system, uint32_t seed, const RunExtras& extras) {
    platform::OutputFile dump;
    std::string error;
    const bool dumping = !extras.dumpFile.empty();
    if (dumping && !dump.Open(extras.dumpFile, &error)) {
        std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
        return 1;
    }
    platform::OutputFile timesFile;
    const bool timing = !extras.timesFile.empty();
    if (timing) {
        if (!timesFile.Open(extras.timesFile, &error)) {
            std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
            return 1;
        }
        timesFile.Write(FrameTimesHeader());
    }
    Outputs outputs{dumping ? &dump : nullptr, timing ? &timesFile : nullptr, extras.recorder};
    platform::SetLastWords(FinishOutputs, &outputs);
    struct Unset {
        ~Unset() { platform::SetLastWords(nullptr, nullptr); }
    } unset;
    World world(&system, extras.input);
    if (!StartGame(world, seed)) return 1;
    {
        const platform::OutputsGuard starting;
        if (extras.recorder != nullptr && !extras.recorder->Open(extras.recordFile, seed, &error)) {
            std::fprintf(stderr, "velmarond: %s\n", error.c_str());
            return 1;
        }
        outputs.started = true;
    }
    // So that any game can be made again with --seed.
    std::fprintf(stderr, "velmarond: arena seed %u\n", seed);
    FrameLoop loop;
    loop.volume = extras.volume;
    loop.muted = extras.muted;
    loop.soundChanged = extras.soundChanged;
    ApplySound(world, loop);
    FrameStopwatch stopwatch;
    if (timing) loop.times = &stopwatch;
    bool dumpFailed = false, timesFailed = false;
    for (;;) {
        if (extras.finished && extras.finished()) break;
        if (platform::EndingSignal() != 0) break;
        const int32_t before = world.game.frameCount;
        const bool more = FramePass(world, loop);
        if (world.game.frameCount != before) {
            if (dumping) {
                const platform::OutputsGuard writing;
                dump.Write(FrameJson(world.game, world.devices.device->LastFrame()));
            }
            if (dumping && !dumpFailed && !dump.Failure().empty()) {
                dumpFailed = true;
                std::fprintf(stderr, "velmarond: cannot write %s\n", dump.Failure().c_str());
            }
            if (timing) {
                const platform::OutputsGuard writing;
                timesFile.Write(FrameTimesLine(world.game.frameCount, stopwatch));
            }
            if (timing && !timesFailed && !timesFile.Failure().empty()) {
                timesFailed = true;
                std::fprintf(stderr, "velmarond: cannot write %s\n", timesFile.Failure().c_str());
            }
            world.game.soundStarts.clear();
        }
        if (!more) break;
    }
    int status = 0;
    {
        // Finished whole even if the display is lost meanwhile: the watch
        // that finds it lost waits for this, and then has nothing left to do.
        const platform::OutputsGuard finishing;
        platform::SetLastWords(nullptr, nullptr);
        if (extras.recorder != nullptr) {
            const bool wasFailed = !extras.recorder->Failed().empty();
            extras.recorder->Finish();
            if (!wasFailed && !extras.recorder->Failed().empty())
                std::fprintf(stderr, "velmarond: %s\n", extras.recorder->Failed().c_str());
            if (!extras.recorder->Failed().empty()) status = 1;
        }
        if (dumping && !dump.Commit(&error)) {
            if (!dumpFailed) std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
            status = 1;
        }
        if (timing && !timesFile.Commit(&error)) {
            if (!timesFailed) std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
