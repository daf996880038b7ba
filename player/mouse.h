// The mouse step: turning, looking up and down, and the eye height.
#pragma once

#include "core/frame_input.h"
#include "flow/world.h"

// Called by the frame loop once per tick while the window has the focus,
// right after the keyboard step, with the cursor's offset from the window's
// centre; the loop then puts the cursor back at the centre, so that every
// tick measures a fresh displacement.
void PollMouse(Game& game, const FrameInput& input);
