#include "platform/system/gamepad.h"

#include <algorithm>
#include <cmath>

namespace platform {

uint16_t StickAxisKeys(bool vertical, float value, float deadZone) {
    if (value > deadZone) return KeyBit(vertical ? Key::S : Key::D);
    if (value < -deadZone) return KeyBit(vertical ? Key::W : Key::A);
    return 0;
}

uint16_t PadKeys(const PadState& pad, float deadZone) {
    uint16_t held = static_cast<uint16_t>(StickAxisKeys(false, pad.leftX, deadZone) |
                                          StickAxisKeys(true, pad.leftY, deadZone));
    const auto hold = [&held](bool on, Key key) {
        if (on) held = static_cast<uint16_t>(held | KeyBit(key));
    };
    hold(pad.up, Key::Up);
    hold(pad.down, Key::Down);
    hold(pad.left, Key::Left);
    hold(pad.right, Key::Right);
    hold(pad.a || pad.rightTrigger > kTriggerFires, Key::LeftButton);
    hold(pad.back, Key::Escape);
    return held;
}

void PadLook(const PadState& pad, const InputOptions& options, double* dx, double* dy) {
    *dx = *dy = 0.0;
    const double x = pad.rightX, y = pad.rightY;
    const double length = std::hypot(x, y);
    const double deadZone = options.deadZone;
    if (!(length > deadZone)) return;
    // A square gate lets a corner go past 1.
    const double past = (std::min(length, 1.0) - deadZone) / (1.0 - deadZone);
    const double scale = past / length * kStickPixelsPerFrame * options.mouseSpeed;
    *dx = x * scale;
    *dy = (options.invertLook ? -y : y) * scale;
}

InputOptions Bounded(const InputOptions& options) {
    InputOptions bounded = options;
    const InputOptions defaults;
    if (!std::isfinite(bounded.mouseSpeed)) bounded.mouseSpeed = defaults.mouseSpeed;
    if (!std::isfinite(bounded.deadZone)) bounded.deadZone = defaults.deadZone;
    bounded.mouseSpeed = std::clamp(bounded.mouseSpeed, 0.1f, 10.0f);
    bounded.deadZone = std::clamp(bounded.deadZone, 0.0f, 0.9f);
    return bounded;
}

int PixelCarry::Take(double motion) {
    // No frame's motion goes past a million pixels (the cursor stops at the
    // picture's edges long before), so the whole part fits an int.
    constexpr double kFarthest = 1 << 20;
    rest_ += motion;
    const double whole = std::clamp(std::trunc(rest_), -kFarthest, kFarthest);
    rest_ = std::clamp(rest_ - whole, -1.0, 1.0);
    return static_cast<int>(whole);
}

}  // namespace platform
