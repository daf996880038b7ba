// The harness's input script: which keys are held, where the cursor stands,
// focus and scenario placements, frame by frame.
//
//   <frames> <token> [<token>...]     frames: N or N-M, inclusive, from 1
//   tokens: left right up down a d w s escape lbutton   held during those frames
//           mouse=DX,DY   nofocus   place=X,Z
//   '#' starts a comment; blank lines are ignored.
//
// Rules may overlap: the keys of every rule that covers a frame are held, the
// last such rule with a mouse= or place= gives that frame's, and one nofocus
// takes the focus away. A parsed script is a list of frame inputs, indexed by
// the frame each run of equal frames starts at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_input.h"

// What the script (or the monkey) says of one frame: the input the system
// hands the game, and where the player is put before the input steps.
struct ScriptFrame {
    FrameInput input;
    std::optional<std::pair<float, float>> place;
};

struct InputScript {
    // From each of these frames on (ascending, the first is 1), the frame's
    // input is the one given, until the next.
    std::vector<std::pair<int32_t, ScriptFrame>> runs;
};

// False with `error` = "input:LINE: what is wrong".
bool ParseInputScript(const std::string& text, InputScript* script, std::string* error);
ScriptFrame InputForFrame(const InputScript& script, int32_t frame);
