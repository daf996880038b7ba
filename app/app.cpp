#include "app/app.h"

#include <cstdio>

#include "arena/world_setup.h"
#include "flow/run_frame.h"
#include "flow/world.h"
#include "player/keyboard.h"
#include "player/mouse.h"
#include "render/game_object.h"
#include "render/init_devices.h"

namespace {
constexpr uint32_t kFramePeriodMs = 24;
}

bool StartGame(platform::System& system) {
    ResetWorld(&system);
    InitTetrahedron();
    InitSkyTriangle();
    if (!system.CreateMainWindow("Velmarond", 800, 600)) {
        std::fprintf(stderr, "%s\n", system.Error().c_str());
        return false;
    }
    system.SetCursorPos(400, 300);
    if (InitDevices() < 0) {
        std::fprintf(stderr, "velmarond: the graphics device could not be created\n");
        return false;
    }
    if (SetupWorld() < 0) {
        std::fprintf(stderr, "velmarond: the world could not be set up\n");
        return false;
    }
    system.ShowMainWindow();
    return true;
}

void ReleaseAll() {
    World& w = TheWorld();
    w.sceneMaterial.reset();
    w.pyramid.reset();
    w.guide.reset();
    w.arena.terrainVertexBuffer.reset();
    w.arena.terrainIndexBuffer.reset();
    w.arena.wallVertexBuffer.reset();
    w.arena.skyVertexBuffer.reset();
    w.device.reset();
    w.direct3D.reset();
    if (w.directSound) {
        const SoundId order[SOUND_COUNT] = {SOUND_ENTER,    SOUND_WELCOME,   SOUND_BANG,
                                            SOUND_PTERO,    SOUND_PELLETS,   SOUND_GRAB,
                                            SOUND_WALLDOWN, SOUND_PTEROGONE, SOUND_BARRIER,
                                            SOUND_WALLSAWAY};
        for (SoundId id : order) {
            FreeSoundEffect(w.sounds[id]);
            w.sounds[id] = nullptr;
        }
        w.directSound.reset();
    }
}

bool FramePass(platform::System& system, FrameLoop& loop) {
    if (loop.quit || loop.released) return false;
    platform::Event event;
    if (system.PeekEvent(&event)) {
        if (event.kind == platform::EventKind::Destroy) {
            ReleaseAll();
            loop.released = true;
        }
        return !loop.released;
    }
    const uint32_t t0 = system.TickCount();
    World& w = TheWorld();
    if (system.HasFocus()) {
        if (PollKeyboard() == 1) loop.quit = true;
        PollMouse(800, 600);
    }
    ++w.frameCount;
    RunFrame();
    system.WaitFrameEnd(t0, kFramePeriodMs);
    return !loop.quit;
}

int RunGame(platform::System& system) {
    if (!StartGame(system)) return 1;
    FrameLoop loop;
    while (FramePass(system, loop)) {
    }
    return 0;
}
