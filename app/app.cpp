/*
 * Starts the game, drives it pass by pass and optionally dumps the state after each frame. RunGame
 * builds the World, hands it to StartGame, then repeats FramePass with one FrameLoop, whose flags
 * end the loop. A pass spends itself on one waiting event or runs one frame, so the frame count
 * tells which happened.
 */
#include "app/app.h"

#include <cstdio>

#include "flow/run_frame.h"
#include "flow/world_setup.h"
#include "platform/output_file.h"
#include "player/keyboard.h"
#include "player/mouse.h"
#include "record/dump.h"
#include "render/init_devices.h"

namespace {
constexpr uint32_t kFramePeriodMs = 24;
constexpr int kWidth = 800, kHeight = 600;
}  // namespace

bool StartGame(World& world, uint32_t seed) {
    platform::System& system = *world.devices.system;
    if (!system.CreateMainWindow("Velmarond", kWidth, kHeight)) {
        std::fprintf(stderr, "%s\n", system.Error().c_str());
        return false;
    }
    system.SetCursorPos(kWidth / 2, kHeight / 2);
    if (!InitDevices(world.devices)) {
        std::fprintf(stderr, "velmarond: the graphics device could not be created\n");
        return false;
    }
    SetupWorld(world, seed);
    // Shown last, so a start that failed above never shows the window.
    system.ShowMainWindow();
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

bool FramePass(World& world, FrameLoop& loop) {
    if (loop.quit || loop.released) return false;
    platform::System& system = *world.devices.system;
    platform::Event event;
    if (system.PeekEvent(&event)) {
        if (event.kind == platform::EventKind::Destroy) {
            ReleaseAll(world);
            loop.released = true;
        }
        return !loop.released;
    }
    const uint32_t t0 = system.TickCount();
    const FrameInput input = system.ReadFrameInput();
    // Without focus the input is ignored and the cursor left alone, but the frame still runs.
    if (input.focus) {
        if (PollKeyboard(world.game, input) == 1) loop.quit = true;
        PollMouse(world.game, input);
        // Every tick measures a fresh displacement from the centre.
        system.SetCursorPos(kWidth / 2, kHeight / 2);
    }
    ++world.game.frameCount;
    RunFrame(world);
    system.WaitFrameEnd(t0, kFramePeriodMs);
    return !loop.quit;
}

int RunGame(platform::System& system, uint32_t seed, const RunExtras& extras) {
    platform::OutputFile dump;
    std::string error;
    // Opened before the world exists, so an unwritable path ends the run before any window
    // appears.
    if (!extras.dumpFile.empty() && !dump.Open(extras.dumpFile, &error)) {
        std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
        return 1;
    }
    World world(&system);
    if (!StartGame(world, seed)) return 1;
    // So that any game can be made again with --seed.
    std::fprintf(stderr, "velmarond: arena seed %u\n", seed);
    FrameLoop loop;
    for (;;) {
        if (extras.finished && extras.finished()) break;
        const int32_t before = world.game.frameCount;
        const bool more = FramePass(world, loop);
        // An event pass leaves the count unchanged. That also keeps LastFrame from being called
        // after ReleaseAll has reset the device. The test comes before the break on `more`, so the
        // frame in which the player quits is still dumped.
        if (world.game.frameCount != before) {
            if (!extras.dumpFile.empty())
                dump.Write(FrameJson(world.game, world.devices.device->LastFrame()));
            world.game.soundStarts.clear();
        }
        if (!more) break;
    }
    if (!extras.dumpFile.empty() && !dump.Commit(&error)) {
        std::fprintf(stderr, "velmarond: cannot write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
