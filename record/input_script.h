// The input script: which keys are held, where the cursor stands, focus and
// scenario placements, frame by frame. The harness plays one, and a recording
// of a real game is one with its arena's seed on a first line.
//
//   seed <N>                          a recording's first rule: the arena's seed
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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    std::optional<uint32_t> seed;  // a recording's
    int32_t lastFrame = 0;         // the last frame any rule names
};

// False with `error` = "input:LINE: what is wrong".
bool ParseInputScript(const std::string& text, InputScript* script, std::string* error);
ScriptFrame InputForFrame(const InputScript& script, int32_t frame);

// Reads a script file whole; false with one line ("cannot read FILE: ...")
// when it cannot be had, is a folder, or is larger than any script needs.
bool ReadInputScriptFile(const std::string& path, std::string* text, std::string* error);

// The lines of a script's text, split at each newline (a last line without
// one is a line too), and the words of a line, split at white space (space,
// tab, CR, LF, VT, FF): the reader's own splitting, which the checks of a
// recording share. Views into the text.
std::vector<std::string_view> ScriptLines(std::string_view text);
std::vector<std::string_view> ScriptWords(std::string_view line);

// A word of a script or a command line as an error line shows it: bytes that
// are not printable written as \xHH, and a long word cut short.
std::string Shown(const std::string& word, size_t longest = 40);

// The tokens of one frame's input as a rule writes them; a frame with nothing
// held, no motion and the focus is "mouse=0,0", so that every frame of a
// recording has its rule.
std::string InputTokens(const FrameInput& input);
