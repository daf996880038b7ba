// The system of the game in a web page: the page's canvas with a WebGL 2
// context, the keyboard and the mouse under pointer lock behind the same
// virtual cursor as on the desktop, focus and page visibility as the game's
// focus, the page's millisecond clock; the animation frames of the page as
// the frame loop's clock, and the page's sound (the mixer pulled frame by
// frame and queued to the Web Audio API). Built for the web only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/system.h"

namespace platform {

// The browser's system is its own window (the canvas), clock and input source.
class WebSystem : public System, public MainWindow, public Clock, public InputSource {
  public:
    MainWindow& window() override { return *this; }
    Clock& clock() override { return *this; }
    InputSource& player() override { return *this; }

    // Scripted input (the page's script= parameter) takes the keyboard's and
    // the mouse's place, and the page's focus is then not the game's.
    virtual void SetScriptedInput(const FrameInput& input) = 0;
    virtual void ClearScriptedInput() = 0;
    // The last frame, 800 x 600 RGBA with the top row first, for the page to
    // read: only in the animation frame that drew it, while the canvas holds it.
    virtual bool ReadPicture(std::vector<uint8_t>* rgba) = 0;
    // Waits until the renderer has drawn every frame handed to it (for measurements).
    virtual void FinishDrawing() = 0;
    // At the start of each animation frame, before any game frame is drawn in it.
    virtual void StartAnimationFrame() = 0;
};

std::unique_ptr<WebSystem> CreateWebSystem();

// Calls `frame` with the page's clock in milliseconds on every animation
// frame until it returns false.
void RunAnimationFrames(std::function<bool(double now)> frame);

// The page's clock in milliseconds, with fractions.
double WebNow();

// One line on the page's console (console.log), as the dump is written.
void ConsoleLog(const std::string& line);
// Hands the page the game's address (as Module.velmarondGame), which the page
// passes back to the game's exported calls.
void HandGameToPage(const void* game);

// The page's first game frame has been drawn (told once a page): the page
// marks it (its body's data-first-frame, the time in milliseconds) and then
// fetches what it did not need for it.
void FirstFrameDrawn();

// Whether the page's track is in or will not come (its body's data-track).
void MarkTrack(bool in);

// The page's own lines: the arena's seed under the hint, and the end of the game.
void ShowSeed(uint32_t seed);
void ShowGameOver(const std::string& line);

// The sound of `frames` stereo 16-bit frames at 44100 Hz, queued for the
// page's audio output once the player has clicked (browsers start sound only
// then); the queue is kept short, so what cannot be played in time is dropped.
void QueueWebAudio(const int16_t* stereo, int frames);

}  // namespace platform
