// The real game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system/system.h"

struct GameOptions {
    std::optional<uint32_t> seed;  // else the calendar time
    platform::WindowOptions window;
    bool windowSize = false;  // --window was given its =WxH
    std::string recordFile;   // the game as played, frame by frame
    std::string replayFile;   // a recording played back instead of the player
    std::string dumpFile;     // the state after every frame, as the harness dumps it
    // Over the settings file's, for this run only.
    std::optional<float> mouseSpeed;  // --mouse-speed X, 0.1 to 10
    bool invertLook = false;          // --invert
    std::optional<int> volume;        // --volume N, 0 to 100
    std::string settingsFile;  // --settings FILE: read, and written back, instead of the default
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
