// What stands in for the operating system: the main window, one event at a
// time, focus, keys and mouse, the millisecond clock, frame pacing, the
// calendar time and debugger output. Two implementations: SDL2 for the game
// (platform/sdl/sdl_system.cpp) and a scripted, headless one for the harness and
// the tests (platform/system/headless_system.cpp).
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
    Other  // any other message: taken, and it costs the pass its frame
};

struct Event {
    EventKind kind;
};

class System {
  public:
    virtual ~System() = default;

    // Opens the borderless 800 x 600 window titled `title`, hidden cursor,
    // relative mouse, and the graphics context. False with Error() set.
    virtual bool CreateMainWindow(const char* title, int width, int height) = 0;
    virtual void ShowMainWindow() = 0;
    virtual const std::string& Error() const = 0;

    // One event, if any is waiting.
    virtual bool PeekEvent(Event* event) = 0;

    // The frame's input as it stands now: the keys held, the virtual cursor's
    // offset from the window's centre, and the focus. Read once at the start
    // of every frame.
    virtual FrameInput ReadFrameInput() = 0;
    // Puts the virtual cursor at (x, y) in window pixels.
    virtual void SetCursorPos(int x, int y) = 0;

    // Milliseconds, unsigned 32-bit, wrapping.
    virtual uint32_t TickCount() = 0;
    // Waits until TickCount() - start >= period, as an unsigned difference.
    virtual void WaitFrameEnd(uint32_t start, uint32_t period) = 0;
    // Seconds of calendar time: what seeds the game's generator.
    virtual int64_t CalendarTime() = 0;

    virtual void DebugOutput(const char* text) = 0;

    // The graphics runtime, or null when none can be had.
    virtual std::unique_ptr<GraphicsSystem> CreateGraphics() = 0;
    // The sound device, or null when there is none.
    virtual std::unique_ptr<SoundDevice> CreateSound() = 0;
    // Shows the frame the executor has just drawn (swaps the window, copies
    // it to the canvas); nothing where there is nothing to show it in.
    virtual void Present() {}
};

// How the real game's window opens: borderless over the whole screen (the
// picture scaled into it, 4:3 kept), or as an ordinary resizable window of
// width x height.
struct WindowOptions {
    bool windowed = false;
    int width = 800, height = 600;
};

}  // namespace platform
