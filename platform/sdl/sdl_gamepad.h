// The player's gamepads on SDL's game controller API, plugged in and out at
// any time: every one in the standard layout, read into the frame's input
// by the mapping of platform/system/gamepad.h.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/system/gamepad.h"

namespace platform {

class SdlGamepads {
  public:
    SdlGamepads() = default;
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;
    ~SdlGamepads() { Stop(); }

    // Starts SDL's game controllers and opens every one plugged in already;
    // without them there are simply no gamepads.
    void Start();
    // Closes every gamepad and stops SDL's game controllers.
    void Stop();
    // What an event tells: a gamepad plugged in or out, a button pressed or
    // the left stick or the trigger pushed since the last frame (each counts
    // for a frame, however soon it is let go), with the stick's dead zone.
    void Take(const SDL_Event& event, float deadZone);
    // What every gamepad holds now, or had pressed since the last frame (now
    // forgotten), and the cursor's motion of their right sticks in this frame.
    uint16_t ReadKeys(float deadZone);
    void ReadLook(const InputOptions& options, double* dx, double* dy);

    // A game controller's Start pressed: the player's pause.
    static bool IsPause(const SDL_Event& event) {
        return event.type == SDL_CONTROLLERBUTTONDOWN &&
               event.cbutton.button == SDL_CONTROLLER_BUTTON_START;
    }

  private:
    void Open(int deviceIndex);
    void Close(SDL_JoystickID id);

    bool started_ = false;
    std::vector<SDL_GameController*> pads_;
    uint16_t pressed_ = 0;
};

}  // namespace platform
