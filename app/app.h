// Program entry, the frame loop and shutdown, on any system layer. The app
// owns the one World of the real game and hands it down.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/frame_times.h"
#include "flow/world.h"
#include "platform/system/system.h"

// Start-up in order, on world.devices.system: the window (the hidden cursor at
// its centre), the devices and the world with its arena made from `seed`.
// False (with one line on standard error) when a step failed.
bool StartGame(World& world, uint32_t seed);

class Overlay;

struct FrameLoop {
    bool quit = false;      // the keyboard asked to quit: the frame in progress completes
    bool released = false;  // the window was destroyed and everything released

    // The player's comforts around the game. Paused, no frame runs (none is
    // read, recorded or dumped), the sound holds and the last picture stays,
    // dimmed, with "PAUSED" over it.
    bool paused = false;
    int volume = 100;  // 0 to 100, ten a step
    bool muted = false;
    // Told the volume and mute each time the player changes them.
    std::function<void(int volume, bool muted)> soundChanged;

    // The volume's line stays up until this tick.
    bool volumeShown = false;
    uint32_t volumeShownUntil = 0;
    bool redraw = false;   // what is over the paused picture has changed
    bool present = false;  // the paused picture is shown again (a message may have uncovered it)
    std::shared_ptr<Overlay> overlay;
    FrameStopwatch* times = nullptr;  // stamped at each frame's start, logic and drawing
};

// The player's volume and mute handed to the sound device, if there is one.
void ApplySound(World& world, const FrameLoop& loop);

// One pass of the loop: one event, or one frame. False once the loop has stopped.
bool FramePass(World& world, FrameLoop& loop);

// Frees the scene material, the pyramid, the guide, the arena buffers, the
// device, the graphics runtime, then the sounds and the sound device.
void ReleaseAll(World& world);

class Recorder;

// What a run of the real game does besides the game itself.
struct RunExtras {
    // Where the frames' input comes from, when not straight from the
    // system's player (a replay, a recording over it).
    platform::InputSource* input = nullptr;
    std::string dumpFile;            // the state after every frame, as the harness dumps it
    std::function<bool()> finished;  // no frame more once it says so (a replay at its end)
    // The recorder that the system records into, opened on `recordFile` only
    // once the game has started: a game that cannot start touches no file.
    Recorder* recorder = nullptr;
    std::string recordFile;
    // The volume the game starts with, and who is told when the player changes it.
    int volume = 100;
    bool muted = false;
    std::function<void(int volume, bool muted)> soundChanged;
    std::string timesFile;  // each frame's logic, drawing and interval (frame_times.h)
};

// The whole program on `system`, its arena made from `seed`: 0 after a
// normal end (the window closed, Escape, the replay's end, or a signal that
// asks the game to end), 1 when start-up failed or an output could not be
// written. A failed write is told on standard error as it happens.
int RunGame(platform::System& system, uint32_t seed, const RunExtras& extras = {});
