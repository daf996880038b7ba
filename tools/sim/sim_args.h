// The harness's command line, parsed and checked before any frame runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SimArgs {
    std::optional<uint32_t> seed;
    int32_t frames = 1;
    bool framesGiven = false;
    std::string inputFile;
    bool renderGl = false;
    std::string arenaJsonFile, dumpFile, audioFile, timesFile;
    std::string videoFile;  // --video FILE.webm: the run as a video, with its sound
    std::vector<std::pair<int32_t, std::string>> screenshots;
    std::optional<uint32_t> monkeySeed;
    bool bench = false;
    // --repeat-frame N:COUNT: frame N's commands executed COUNT more times.
    int32_t repeatFrame = 0, repeatCount = 0;
    // --pause-us N: the harness sleeps N microseconds between frames, outside
    // every time it measures.
    int32_t pauseMicros = 0;
    bool help = false;
};

// The usage text, ending in a newline.
const char* SimUsage();

// Parses argv (GNU style: --opt value, --opt=value, -- ends the options) and
// checks the options against each other. False with `error`, one line: the
// harness then exits with status 2 before any frame.
bool ParseSimArgs(int argc, char** argv, SimArgs* args, std::string* error);
