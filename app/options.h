// The real game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system.h"

struct GameOptions {
    std::optional<uint32_t> seed;  // else the calendar time
    platform::WindowOptions window;
    std::string recordFile;  // the game as played, frame by frame
    std::string replayFile;  // a recording played back instead of the player
    std::string dumpFile;    // the state after every frame, as the harness dumps it
    bool help = false, version = false;
};

// The usage and the controls, for --help.
const char* GameUsage();
const char* GameVersion();

// Parses argv (GNU style: --opt value, --opt=value, -- ends the options).
// False with `error`, one line: the game then exits with status 2 before any
// window opens.
bool ParseGameArgs(int argc, char** argv, GameOptions* options, std::string* error);
