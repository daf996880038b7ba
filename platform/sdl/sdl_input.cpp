#include "platform/sdl/sdl_input.h"

#include <algorithm>

namespace platform {

namespace {

struct KeyBinding {
    Key key;
    SDL_Scancode scancode;  // a position on the keyboard, whatever its layout
};

constexpr KeyBinding kKeys[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE}, {Key::Left, SDL_SCANCODE_LEFT}, {Key::Up, SDL_SCANCODE_UP},
    {Key::Right, SDL_SCANCODE_RIGHT},   {Key::Down, SDL_SCANCODE_DOWN}, {Key::A, SDL_SCANCODE_A},
    {Key::D, SDL_SCANCODE_D},           {Key::S, SDL_SCANCODE_S},       {Key::W, SDL_SCANCODE_W},
};

}  // namespace

void SdlInput::Attach(SDL_Window* window, int width, int height) {
    static_assert(std::size(kKeys) == kKeyCount);
    window_ = window;
    width_ = width;
    height_ = height;
    cursorX_ = width / 2;
    cursorY_ = height / 2;
}

void SdlInput::Take(const SDL_Event& e, bool captured) {
    switch (e.type) {
        case SDL_KEYDOWN:
            for (size_t i = 0; i < std::size(kKeys); ++i)
                if (e.key.keysym.scancode == kKeys[i].scancode) keysPressed_[i] = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) buttonPressed_ = true;
            break;
        case SDL_MOUSEMOTION:
            // Only the captured mouse is the game's; the cursor stops at the
            // window's edges like a real one.
            if (captured) {
                cursorX_ = std::clamp(cursorX_ + e.motion.xrel, 0, width_ - 1);
                cursorY_ = std::clamp(cursorY_ + e.motion.yrel, 0, height_ - 1);
            }
            break;
        default:
            break;
    }
}

FrameInput SdlInput::ReadFrameInput() {
    FrameInput in;
    in.focus = window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    // What is held now, and what was pressed since the last frame though it
    // is up again: a tap shorter than a frame is a frame's press.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (keys[kKeys[i].scancode] != 0 || keysPressed_[i]) in.Hold(kKeys[i].key);
        keysPressed_[i] = false;
    }
    if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0 || buttonPressed_)
        in.Hold(Key::LeftButton);
    buttonPressed_ = false;
    in.mouseDx = cursorX_ - width_ / 2;
    in.mouseDy = cursorY_ - height_ / 2;
    // Every frame with the focus measures a fresh displacement from the centre.
    if (in.focus) {
        cursorX_ = width_ / 2;
        cursorY_ = height_ / 2;
    }
    return in;
}

}  // namespace platform
