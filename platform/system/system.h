// What stands in for the operating system, in the parts the frame loop uses:
// the main window and its events, the clock, and the input that fills each
// frame; and the system that owns them and makes the devices. Three
// implementations: SDL2 for the game (platform/sdl/), the browser's
// (platform/web/) and a scripted, headless one for the harness and the tests
// (platform/system/headless_system.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/frame_input.h"
#include "platform/draw/graphics.h"

namespace platform {

class SoundDevice;

enum class EventKind : uint8_t {
    Destroy,  // the window is closed, or the desktop ends the session
    FocusGained,
    FocusLost,
    // The player's controls around the game, never part of a frame's input
    // (a recording holds none of them):
    Pause,       // P, the Pause key, a gamepad's Start: pause, or go on
    Suspend,     // pause if not paused (the page has lost the pointer)
    Resume,      // go on if paused (the page has the pointer again)
    VolumeDown,  // - and the keypad's minus
    VolumeUp,    // = and the keypad's plus
    Mute,        // M: mute, or sound again
    Other        // any other message: taken, and it costs the pass its frame
};

struct Event {
    EventKind kind;
};

// The game's one window and the messages that come to it.
class MainWindow {
  public:
    virtual ~MainWindow() = default;

    // Opens the window titled `title` for a picture of width x height, with
    // its graphics context, the cursor hidden and the mouse relative. How it
    // opens is the system's: the desktop's by its WindowOptions (below), the
    // browser's as the page's canvas. False with Error() set.
    virtual bool CreateMainWindow(const char* title, int width, int height) = 0;
    virtual void ShowMainWindow() = 0;
    virtual const std::string& Error() const = 0;

    // One event, if any is waiting.
    virtual bool PeekEvent(Event* event) = 0;
    // Shows the frame the executor has just drawn (swaps the window, copies
    // it to the canvas); nothing where there is nothing to show it in.
    virtual void Present() {}
    // The game has paused or goes on: what the player did meanwhile (keys
    // and clicks pressed, the mouse moved) is no frame's, and is forgotten
    // as it goes on.
    virtual void GamePaused(bool paused) { (void)paused; }
};

// The frame loop's clock.
class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds, unsigned 32-bit, wrapping.
    virtual uint32_t TickCount() = 0;
    // Waits until TickCount() - start >= period, as an unsigned difference.
    virtual void WaitFrameEnd(uint32_t start, uint32_t period) = 0;
    // Seconds of calendar time: what seeds the game's generator.
    virtual int64_t CalendarTime() = 0;
};

// Where each frame's input comes from: the player's keyboard and mouse, a
// script, a recording played back.
class InputSource {
  public:
    virtual ~InputSource() = default;

    // The frame's input as it stands now: the keys held, the virtual cursor's
    // offset from the window's centre, and the focus. Read once at the start
    // of every frame. A source with a cursor puts it back at the centre as
    // the frame's input is read with the focus, so that every frame measures
    // a fresh displacement; without the focus it stays where it is.
    virtual FrameInput ReadFrameInput() = 0;
};

// The system as a whole: it owns the window, the clock and the player's
// input source, and makes the devices.
class System {
  public:
    virtual ~System() = default;

    virtual MainWindow& window() = 0;
    virtual Clock& clock() = 0;
    // The player's own input (a replay or a recording wraps it).
    virtual InputSource& player() = 0;

    virtual void DebugOutput(const char* text) = 0;

    // The graphics runtime, or null when none can be had.
    virtual std::unique_ptr<GraphicsSystem> CreateGraphics() = 0;
    // The sound device, or null when there is none.
    virtual std::unique_ptr<SoundDevice> CreateSound() = 0;
};

// How the real game's window opens: borderless over the whole screen (the
// picture scaled into it, 4:3 kept), or as an ordinary resizable window of
// width x height.
struct WindowOptions {
    bool windowed = false;
    int width = 800, height = 600;
    // Swaps wait for the screen's refresh where the driver offers it: no
    // tearing. The frames still start on their own deadlines.
    bool vsync = true;
};

// How the player's own input is read into a frame's: the mouse's speed and
// direction, the keys' places, the gamepad's dead zone.
struct InputOptions {
    // The mouse's motion into the game's cursor, 0.1 to 10; the game's own
    // limit on a frame's motion comes after it.
    float mouseSpeed = 1.0f;
    bool invertLook = false;  // up and down swapped, for the mouse and the right stick
    // The key of each Key by its SDL scancode name ("W", "Left", "Escape"),
    // indexed by the Key's value; empty keeps the default. The entry of
    // Key::LeftButton is a key that fires besides the left button (none by
    // default).
    std::string keyNames[static_cast<int>(Key::Count)];
    // Of a stick's travel from its centre, 0 to 0.9: nearer the centre is still.
    float deadZone = 0.25f;
};

}  // namespace platform
