#include "app/options.h"

#include <getopt.h>

#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "record/input_script.h"

namespace {

enum Option {
    kSeed = 1000,
    kWindow,
    kRecord,
    kReplay,
    kDump,
    // The settings file's, over it for one run.
    kMouseSpeed,
    kInvert,
    kVolume,
    kSettings,
    kHelp,
    kVersion,
    // The frames' pacing.
    kTimes,
    kNoVsync,
};

const option kOptions[] = {
    {"seed", required_argument, nullptr, kSeed},
    {"window", optional_argument, nullptr, kWindow},
    {"record", required_argument, nullptr, kRecord},
    {"replay", required_argument, nullptr, kReplay},
    {"dump", required_argument, nullptr, kDump},
    {"mouse-speed", required_argument, nullptr, kMouseSpeed},
    {"invert", no_argument, nullptr, kInvert},
    {"volume", required_argument, nullptr, kVolume},
    {"settings", required_argument, nullptr, kSettings},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    // The frames' pacing.
    {"times", required_argument, nullptr, kTimes},
    {"no-vsync", no_argument, nullptr, kNoVsync},
    {nullptr, 0, nullptr, 0},
};

// "WxH", each from 160 to 16384.
bool ParseSize(const char* s, int* w, int* h) {
    int64_t a = 0, b = 0;
    const char* rest = nullptr;
    if (!ParseNumberBefore(s, 'x', 160, 16384, &a, &rest) ||
        !ParseWholeNumber(rest, 120, 16384, &b))
        return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

}  // namespace

const char* GameUsage() {
    return "usage: velmarond [--seed N] [--window[=WxH]] [--record FILE] [--replay FILE]\n"
           "                 [--dump FILE] [--mouse-speed X] [--invert] [--volume N]\n"
           "                 [--settings FILE] [--times FILE] [--no-vsync] [-h|--help]\n"
           "                 [--version]\n"
           "\n"
           "  --seed N         make the arena from N (0 to 4294967295) instead of the clock;\n"
           "                   the game names its seed on standard error at start\n"
           "  --window[=WxH]   an ordinary resizable window (WxH, else the settings file's\n"
           "                   size, 800x600 by default) instead of the whole screen;\n"
           "                   Alt+Enter switches between the two\n"
           "  --record FILE    write the game as it is played, frame by frame\n"
           "  --replay FILE    play a recording back instead of the keyboard and mouse\n"
           "  --dump FILE      write the state after every frame, one JSON object a line\n"
           "  --mouse-speed X  the mouse's motion scaled by X (0.1 to 10) for this run\n"
           "  --invert         mouse up looks down, for this run\n"
           "  --volume N       the sound's volume, 0 to 100, for this run\n"
           "  --settings FILE  read the settings from FILE, and write the volume back to it,\n"
           "                   instead of ~/.config/velmarond/settings.ini\n"
           "  --times FILE     write each frame's logic, drawing and interval since the last\n"
           "                   frame's start, in microseconds, one line a frame\n"
           "  --no-vsync       do not wait for the screen's refresh to show a frame\n"
           "  -h, --help       this usage and the controls\n"
           "  --version        the version\n"
           "\n"
           "controls:\n"
           "  arrow keys, W A S D   walk forward, left, back, right\n"
           "  mouse                 look around\n"
           "  left mouse button     fire a carried pellet (one per press)\n"
           "  Escape (hold it)      quit\n"
           "  P, Pause              pause, and go on\n"
           "  - and =, keypad - +   the volume down and up; M mutes\n"
           "  gamepad               left stick walks, right stick looks, A or the right\n"
           "                        trigger fires, Start pauses, Back (hold it) quits\n"
           "  Alt+Enter             switch between the window and the whole screen\n"
           "(the keys can be moved in the settings file: see velmarond(6))\n";
}

const char* GameVersion() {
    // The version macro must be a string literal, as it is joined to its neighbours at compile
    // time.
    return "velmarond " VELMAROND_VERSION "\n";
}

bool ParseGameArgs(int argc, char** argv, GameOptions* options, std::string* error) {
    *options = GameOptions{};
    auto fail = [&](const std::string& what) {
        *error = what;
        return false;
    };
    OptionScan scan(argc, argv, kOptions, kSeed, kHelp);
    int64_t n = 0;
    for (;;) {
        const int c = scan.Next(error);
        if (c == 0) break;
        switch (c) {
            case kSeed:
                if (!scan.Number(0, UINT32_MAX, &n, error)) return false;
                options->seed = static_cast<uint32_t>(n);
                break;
            case kWindow:
                options->window.windowed = true;
                options->windowSize = scan.Value() != nullptr;
                if (scan.Value() != nullptr &&
                    !ParseSize(scan.Value(), &options->window.width, &options->window.height))
                    return fail("bad --window size '" + Shown(scan.Value()) +
                                "': WxH, 160 to 16384 by 120 to 16384, as in --window=1024x768");
                break;
            case kRecord:
                if (!scan.FileName(&options->recordFile, error)) return false;
                break;
            case kReplay:
                if (!scan.FileName(&options->replayFile, error)) return false;
                break;
            case kDump:
                if (!scan.FileName(&options->dumpFile, error)) return false;
                break;
            case kMouseSpeed: {
                double x = 0;
                if (!ParseDecimal(scan.Value(), 0.1, 10, &x))
                    return fail("bad --mouse-speed '" + Shown(scan.Value()) +
                                "': a decimal number from 0.1 to 10");
                options->mouseSpeed = static_cast<float>(x);
                break;
            }
            case kInvert:
                options->invertLook = true;
                break;
            case kVolume:
                if (!scan.Number(0, 100, &n, error)) return false;
                options->volume = static_cast<int>(n);
                break;
            case kSettings:
                if (!scan.FileName(&options->settingsFile, error)) return false;
                break;
            case kHelp:
                options->help = true;
                break;
            case kVersion:
                options->version = true;
                break;
            // The frames' pacing.
            case kTimes:
                if (!scan.FileName(&options->timesFile, error)) return false;
                break;
            case kNoVsync:
                options->window.vsync = false;
                break;
            default:  // refused, with its line
                return false;
        }
    }
    // A recording played back while it is recorded, or a dump over either,
    // would destroy the file before it is read or written whole; the
    // settings file is written back when the volume changes.
    std::vector<std::pair<std::string, std::string>> named;  // (option, file)
    if (!options->recordFile.empty()) named.emplace_back("--record", options->recordFile);
    if (!options->replayFile.empty()) named.emplace_back("--replay", options->replayFile);
    if (!options->dumpFile.empty()) named.emplace_back("--dump", options->dumpFile);
    if (!options->settingsFile.empty()) named.emplace_back("--settings", options->settingsFile);
    if (!options->timesFile.empty()) named.emplace_back("--times", options->timesFile);
    return NamedOnce(named, error);
}

bool CheckRecording(const std::string& file, const std::string& text, std::string* error) {
    // The lines and words as the script's reader splits them: '#' starts a
    // comment.
    int lineNo = 0;
    for (std::string_view line : ScriptLines(text)) {
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        for (std::string_view word : ScriptWords(line))
            if (word.substr(0, 6) == "place=") {
                *error = file + ":" + std::to_string(lineNo) +
                         ": not a recording: place= is for the harness's scripts";
                return false;
            }
    }
    return true;
}
