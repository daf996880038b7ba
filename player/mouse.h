// The mouse step: turning, looking up and down, and the eye height.
#pragma once

#include <cstdint>

// Called by the frame loop once per tick while the window has the focus,
// right after the keyboard step, with the screen size in pixels.
void PollMouse(int32_t width, int32_t height);
