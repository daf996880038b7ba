#include "platform/sdl/sdl_gamepad.h"

#include <algorithm>

namespace platform {

namespace {

// An axis as -1 to 1 (the trigger's 0 to 1).
float Axis(Sint16 value) {
    return std::max(-1.0f, static_cast<float>(value) / 32767.0f);
}

float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return Axis(SDL_GameControllerGetAxis(pad, axis));
}

bool Button(SDL_GameController* pad, SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(pad, button) != 0;
}

PadState StateOf(SDL_GameController* pad) {
    PadState s;
    s.leftX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    s.leftY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    s.rightX = Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    s.rightY = Axis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
    s.rightTrigger = Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    s.a = Button(pad, SDL_CONTROLLER_BUTTON_A);
    s.back = Button(pad, SDL_CONTROLLER_BUTTON_BACK);
    s.start = Button(pad, SDL_CONTROLLER_BUTTON_START);
    s.up = Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.down = Button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.left = Button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s.right = Button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    return s;
}

// The key a button holds, if any.
uint16_t KeysOfButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyBit(Key::LeftButton);
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyBit(Key::Escape);
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyBit(Key::Up);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyBit(Key::Down);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyBit(Key::Left);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyBit(Key::Right);
        default:
            return 0;
    }
}

// The keys one axis's new position holds, if any.
uint16_t KeysOfAxis(Uint8 axis, Sint16 value, float deadZone) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return StickAxisKeys(false, Axis(value), deadZone);
        case SDL_CONTROLLER_AXIS_LEFTY:
            return StickAxisKeys(true, Axis(value), deadZone);
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return Axis(value) > kTriggerFires ? KeyBit(Key::LeftButton) : 0;
        default:
            return 0;
    }
}

}  // namespace

void SdlGamepads::Start() {
    if (started_) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    started_ = true;
    // Those plugged in already announce themselves too; opening is taken once.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

void SdlGamepads::Stop() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    pressed_ = 0;
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void SdlGamepads::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : pads_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads_.push_back(pad);
}

void SdlGamepads::Close(SDL_JoystickID id) {
    const auto gone = std::find_if(pads_.begin(), pads_.end(), [id](SDL_GameController* pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id;
    });
    if (gone == pads_.end()) return;
    SDL_GameControllerClose(*gone);
    pads_.erase(gone);
}

void SdlGamepads::Take(const SDL_Event& e, float deadZone) {
    if (!started_) return;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(e.cdevice.which);  // a device index
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(e.cdevice.which);  // an instance
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            pressed_ = static_cast<uint16_t>(pressed_ | KeysOfButton(e.cbutton.button));
            break;
        case SDL_CONTROLLERAXISMOTION:
            pressed_ =
                static_cast<uint16_t>(pressed_ | KeysOfAxis(e.caxis.axis, e.caxis.value, deadZone));
            break;
        default:
            break;
    }
}

uint16_t SdlGamepads::ReadKeys(float deadZone) {
    uint16_t held = pressed_;
    pressed_ = 0;
    for (SDL_GameController* pad : pads_)
        held = static_cast<uint16_t>(held | PadKeys(StateOf(pad), deadZone));
    return held;
}

void SdlGamepads::ReadLook(const InputOptions& options, double* dx, double* dy) {
    *dx = *dy = 0.0;
    for (SDL_GameController* pad : pads_) {
        double x = 0.0, y = 0.0;
        PadLook(StateOf(pad), options, &x, &y);
        *dx += x;
        *dy += y;
    }
}

}  // namespace platform
