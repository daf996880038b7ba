// The player's keyboard and mouse on SDL: the keys by their place on the
// keyboard, the left button, and a virtual cursor that the captured mouse's
// relative motion moves within the picture.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <iterator>

#include "platform/system/system.h"

namespace platform {

class SdlInput : public InputSource {
  public:
    // The window whose focus is the game's, and the size of the picture the
    // cursor moves in; the cursor at its centre. Null: no window, no focus.
    void Attach(SDL_Window* window, int width, int height);
    void Detach() { window_ = nullptr; }
    // What an event tells: a key or the button pressed since the last frame,
    // the mouse's motion while it is captured.
    void Take(const SDL_Event& event, bool captured);
    // The keys and the button held now or pressed since the last frame, the
    // cursor's offset from the centre; with the focus, the cursor is put back
    // at the centre.
    FrameInput ReadFrameInput() override;

  private:
    static constexpr size_t kKeyCount = 9;
    SDL_Window* window_ = nullptr;
    int width_ = 800, height_ = 600;
    int cursorX_ = 400, cursorY_ = 300;
    // Pressed since the last frame read its input, in the bindings' order.
    bool keysPressed_[kKeyCount] = {};
    bool buttonPressed_ = false;
};

}  // namespace platform
