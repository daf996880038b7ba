// The real game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system/system.h"

struct GameOptions {
    std::optional<uint32_t> seed;  // else the calendar time
    platform::WindowOptions window;
    std::string recordFile;  // the game as played, frame by frame
    std::string replayFile;  // a recording played back instead of the player
    std::string dumpFile;    // the state after every frame, as the harness dumps it
    // Each frame's logic, drawing and interval since the last, in microseconds.
    std::string timesFile;
    bool help = false, version = false;
};

// The usage and the controls, for --help.
const char* GameUsage();
const char* GameVersion();

// Parses argv (GNU style: --opt value, --opt=value, -- ends the options).
// False with `error`, one line: the game then exits with status 2 before any
// window opens.
bool ParseGameArgs(int argc, char** argv, GameOptions* options, std::string* error);

// A recording holds only what a player can do: false with *error ("FILE:LINE:
// ...") when the script `text` read from `file` puts the player somewhere
// with place=, which only the harness's scripts may.
bool CheckRecording(const std::string& file, const std::string& text, std::string* error);
