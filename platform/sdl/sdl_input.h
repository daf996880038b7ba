// The player's keyboard, mouse and gamepads on SDL: the keys by their place
// on the keyboard (each where the input options put it), the left button, a
// virtual cursor that the captured mouse's relative motion and the gamepads'
// right sticks move within the picture, and the gamepads' sticks and buttons
// as keys.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "platform/sdl/sdl_gamepad.h"
#include "platform/system/gamepad.h"
#include "platform/system/system.h"

namespace platform {

class SdlInput : public InputSource {
  public:
    explicit SdlInput(const InputOptions& options = {});

    // The window whose focus is the game's, and the size of the picture the
    // cursor moves in; the cursor at its centre, and the gamepads started.
    // Null: no window, no focus.
    void Attach(SDL_Window* window, int width, int height);
    // No window any more, and no gamepads.
    void Detach();
    // What an event tells: a key, the button or a gamepad's button pressed
    // since the last frame, the mouse's motion while it is captured, a
    // gamepad plugged in or out.
    void Take(const SDL_Event& event, bool captured);
    // The keys and the button held now or pressed since the last frame, the
    // cursor's offset from the centre; with the focus, the cursor is put back
    // at the centre.
    FrameInput ReadFrameInput() override;
    // The game goes on after a pause: what was pressed and moved meanwhile
    // is no frame's (what is still held is).
    void Forget();

  private:
    struct Binding {
        Key key;
        SDL_Scancode scancode;  // a position on the keyboard, whatever its layout
    };
    // The nine keys, and a key that fires besides the button.
    static constexpr size_t kMostBindings = 10;

    // The cursor moved by a motion in fractions of a pixel, the rest carried;
    // it stops at the picture's edges like a real one.
    void Move(double dx, double dy);

    InputOptions options_;
    Binding bindings_[kMostBindings] = {};
    size_t bindingCount_ = 0;
    SDL_Window* window_ = nullptr;
    int width_ = 800, height_ = 600;
    int cursorX_ = 400, cursorY_ = 300;
    PixelCarry carryX_, carryY_;
    // Pressed since the last frame read its input, in the bindings' order.
    bool keysPressed_[kMostBindings] = {};
    bool buttonPressed_ = false;
    SdlGamepads gamepads_;
};

}  // namespace platform
