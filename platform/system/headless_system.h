// The system with no window: a virtual clock, scripted input and events, no
// pacing. The harness and the tests drive the game through it. It is its own
// window, clock and input source.
#pragma once

#include <deque>
#include <string>

#include "platform/system/system.h"

namespace platform {

class HeadlessSystem : public System, public MainWindow, public Clock, public InputSource {
  public:
    MainWindow& window() override { return *this; }
    Clock& clock() override { return *this; }
    InputSource& player() override { return *this; }

    bool CreateMainWindow(const char* title, int width, int height) override;
    void ShowMainWindow() override { shown = true; }
    const std::string& Error() const override { return error; }
    bool PeekEvent(Event* event) override;
    // The scripted input; with the focus, the cursor is put back at the centre.
    FrameInput ReadFrameInput() override;
    uint32_t TickCount() override { return tick; }
    // No real waiting: the virtual clock jumps to the frame's end.
    void WaitFrameEnd(uint32_t start, uint32_t period) override;
    int64_t CalendarTime() override { return calendarTime; }
    void DebugOutput(const char* text) override;
    std::unique_ptr<GraphicsSystem> CreateGraphics() override;
    std::unique_ptr<SoundDevice> CreateSound() override;

    // Scripted state: the input of the next frame (focus events change its focus).
    FrameInput input;
    std::deque<Event> events;
    uint32_t tick = 0;
    int64_t calendarTime = 0;  // what seeds the generator
    // Makes the sound device; none when null (the harness sets the headless mixer).
    std::unique_ptr<SoundDevice> (*soundFactory)() = nullptr;
    bool graphicsAvailable = true;
    MultisampleSupport multisample;
    FrameExecutor* executor = nullptr;
    std::string error;
    std::string debugLog;   // everything written to the debugger output
    bool echoDebug = true;  // also to standard error
    bool windowCreated = false, shown = false;
    int width = 800, height = 600;     // the window's, as it was asked for
    int cursorX = 400, cursorY = 300;  // where the cursor was last put
    int setCursorCalls = 0;            // how often it was put back at the centre
};

// The headless mixer at 44100 Hz, as the harness and the tests give the game.
std::unique_ptr<SoundDevice> CreateHarnessSound();

}  // namespace platform
