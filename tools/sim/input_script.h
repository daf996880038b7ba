// The harness's input script: which keys are held, where the cursor stands,
// focus and scenario placements, frame by frame.
//
//   <frames> <token> [<token>...]     frames: N or N-M, inclusive, from 1
//   tokens: left right up down a d w s escape lbutton   held during those frames
//           mouse=DX,DY   nofocus   place=X,Z
//   '#' starts a comment; blank lines are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct InputRule {
    int32_t first = 0, last = 0;
    std::vector<int> keys;  // virtual-key codes
    std::optional<std::pair<int, int>> mouse;
    bool noFocus = false;
    std::optional<std::pair<float, float>> place;
};

struct InputScript {
    std::vector<InputRule> rules;
};

// What the script says of one frame.
struct FrameInput {
    std::vector<int> keys;
    int mouseDx = 0, mouseDy = 0;
    bool focus = true;
    std::optional<std::pair<float, float>> place;
};

// False with `error` = "input:LINE: what is wrong".
bool ParseInputScript(const std::string& text, InputScript* script, std::string* error);
FrameInput InputForFrame(const InputScript& script, int32_t frame);
