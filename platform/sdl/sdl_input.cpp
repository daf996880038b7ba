#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <iterator>

#include "platform/sdl/sdl.h"

namespace platform {

namespace {

constexpr struct {
    Key key;
    SDL_Scancode scancode;
} kDefaults[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE}, {Key::Left, SDL_SCANCODE_LEFT}, {Key::Up, SDL_SCANCODE_UP},
    {Key::Right, SDL_SCANCODE_RIGHT},   {Key::Down, SDL_SCANCODE_DOWN}, {Key::A, SDL_SCANCODE_A},
    {Key::D, SDL_SCANCODE_D},           {Key::S, SDL_SCANCODE_S},       {Key::W, SDL_SCANCODE_W},
};

// The key of a name, or none for an empty or unknown one.
SDL_Scancode ScancodeOf(const std::string& name) {
    if (name.empty()) return SDL_SCANCODE_UNKNOWN;
    return SDL_GetScancodeFromName(name.c_str());
}

}  // namespace

bool KnownKeyName(const std::string& name) {
    return ScancodeOf(name) != SDL_SCANCODE_UNKNOWN;
}

SdlInput::SdlInput(const InputOptions& options) : options_(Bounded(options)) {
    static_assert(std::size(kDefaults) + 1 == kMostBindings);
    // A key the options name takes its Key's place; an empty or unknown name
    // keeps the default.
    for (const auto& d : kDefaults) {
        const SDL_Scancode named = ScancodeOf(options_.keyNames[static_cast<int>(d.key)]);
        bindings_[bindingCount_++] = {d.key, named != SDL_SCANCODE_UNKNOWN ? named : d.scancode};
    }
    const SDL_Scancode fire = ScancodeOf(options_.keyNames[static_cast<int>(Key::LeftButton)]);
    if (fire != SDL_SCANCODE_UNKNOWN) bindings_[bindingCount_++] = {Key::LeftButton, fire};
}

void SdlInput::Attach(SDL_Window* window, int width, int height) {
    window_ = window;
    width_ = width;
    height_ = height;
    cursorX_ = width / 2;
    cursorY_ = height / 2;
    gamepads_.Start();
}

void SdlInput::Detach() {
    window_ = nullptr;
    gamepads_.Stop();
}

void SdlInput::Move(double dx, double dy) {
    cursorX_ = std::clamp(cursorX_ + carryX_.Take(dx), 0, width_ - 1);
    cursorY_ = std::clamp(cursorY_ + carryY_.Take(dy), 0, height_ - 1);
}

void SdlInput::Take(const SDL_Event& e, bool captured) {
    gamepads_.Take(e, options_.deadZone);
    switch (e.type) {
        case SDL_KEYDOWN:
            for (size_t i = 0; i < bindingCount_; ++i)
                if (e.key.keysym.scancode == bindings_[i].scancode) keysPressed_[i] = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) buttonPressed_ = true;
            break;
        case SDL_MOUSEMOTION:
            // Only the captured mouse is the game's.
            if (captured) {
                const double speed = options_.mouseSpeed;
                const double dx = e.motion.xrel, dy = e.motion.yrel;
                Move(dx * speed, (options_.invertLook ? -dy : dy) * speed);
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
    for (size_t i = 0; i < bindingCount_; ++i) {
        if (keys[bindings_[i].scancode] != 0 || keysPressed_[i]) in.Hold(bindings_[i].key);
        keysPressed_[i] = false;
    }
    if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0 || buttonPressed_)
        in.Hold(Key::LeftButton);
    buttonPressed_ = false;
    // The gamepads count only for the window with the focus, as the keyboard
    // does; what they pressed meanwhile is forgotten all the same.
    const uint16_t padKeys = gamepads_.ReadKeys(options_.deadZone);
    if (in.focus) {
        in.held = static_cast<uint16_t>(in.held | padKeys);
        double dx = 0.0, dy = 0.0;
        gamepads_.ReadLook(options_, &dx, &dy);
        Move(dx, dy);
    }
    in.mouseDx = cursorX_ - width_ / 2;
    in.mouseDy = cursorY_ - height_ / 2;
    // Every frame with the focus measures a fresh displacement from the centre.
    if (in.focus) {
        cursorX_ = width_ / 2;
        cursorY_ = height_ / 2;
    }
    return in;
}

void SdlInput::Forget() {
    for (bool& pressed : keysPressed_) pressed = false;
    buttonPressed_ = false;
    gamepads_.ReadKeys(options_.deadZone);  // the pads' presses meanwhile
    cursorX_ = width_ / 2;
    cursorY_ = height_ / 2;
    carryX_ = PixelCarry{};
    carryY_ = PixelCarry{};
}

}  // namespace platform
