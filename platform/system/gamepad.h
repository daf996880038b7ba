// What a gamepad does in the game, the same on the desktop and in the page:
// the left stick and the d-pad walk (as W A S D and the arrows), the right
// stick moves the virtual cursor as the mouse does, A or the right trigger
// fires, Back is Escape; Start pauses, as the system's own event. Positions
// are those of the standard layout: each stick's axis from -1 to 1 with y
// down, the trigger from 0 to 1.
#pragma once

#include <cstdint>

#include "core/frame_input.h"
#include "platform/system/system.h"

namespace platform {

// How far the right trigger is pulled before it fires.
constexpr float kTriggerFires = 0.5f;
// The cursor's motion in a frame with the right stick pushed all the way, in
// pixels at mouse speed 1: about 160 degrees of turn a second.
constexpr float kStickPixelsPerFrame = 12.0f;

struct PadState {
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    float rightTrigger = 0;
    bool a = false, back = false, start = false;
    bool up = false, down = false, left = false, right = false;  // the d-pad
};

inline uint16_t KeyBit(Key key) {
    return static_cast<uint16_t>(1u << static_cast<int>(key));
}

// The walk key that one axis of the left stick holds past the dead zone
// (left or right, up or down), or none.
uint16_t StickAxisKeys(bool vertical, float value, float deadZone);
// Every key the pad holds: each axis of the left stick on its own past the
// dead zone, the d-pad, A or the trigger past half, Back.
uint16_t PadKeys(const PadState& pad, float deadZone);
// The right stick's motion of the cursor in one frame, in pixels with their
// fractions: nothing within the dead zone (measured from the centre, whatever
// the direction), from there out to full deflection the rate grows from
// nothing to kStickPixelsPerFrame, times the mouse's speed; up and down
// swapped with invertLook.
void PadLook(const PadState& pad, const InputOptions& options, double* dx, double* dy);

// The options as the input applies them: the mouse's speed within 0.1 to 10,
// the dead zone within 0 to 0.9.
InputOptions Bounded(const InputOptions& options);

// A motion given in fractions of a pixel, taken as whole pixels with the rest
// kept for the next: slow motion adds up instead of being lost. A whole
// number comes out as it went in.
class PixelCarry {
  public:
    int Take(double motion);

  private:
    double rest_ = 0.0;
};

}  // namespace platform
