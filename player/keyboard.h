// The keyboard step: walking with wall collision, firing, and Escape.
#pragma once

#include <cstdint>

#include "core/frame_input.h"
#include "flow/world.h"

// Called by the frame loop once per tick while the window has the focus,
// before the mouse step. Returns 1 when Escape is held (the loop then stops
// after this frame), else 0.
int32_t PollKeyboard(Game& game, const FrameInput& input);
