#include "app/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "record/input_script.h"

namespace {

enum Option { kSeed = 1000, kWindow, kRecord, kReplay, kDump, kHelp, kVersion };

const option kOptions[] = {
    {"seed", required_argument, nullptr, kSeed},
    {"window", optional_argument, nullptr, kWindow},
    {"record", required_argument, nullptr, kRecord},
    {"replay", required_argument, nullptr, kReplay},
    {"dump", required_argument, nullptr, kDump},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// "WxH", each from 160 to 16384.
bool ParseSize(const char* s, int* w, int* h) {
    const char* x = std::strchr(s, 'x');
    if (x == nullptr) return false;
    int64_t a = 0, b = 0;
    if (!ParseWholeNumber(std::string(s, static_cast<size_t>(x - s)).c_str(), 160, 16384, &a) ||
        !ParseWholeNumber(x + 1, 120, 16384, &b))
        return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

}  // namespace

const char* GameUsage() {
    return "usage: velmarond [--seed N] [--window[=WxH]] [--record FILE] [--replay FILE]\n"
           "                 [--dump FILE] [-h|--help] [--version]\n"
           "\n"
           "  --seed N         make the arena from N (0 to 4294967295) instead of the clock;\n"
           "                   the game names its seed on standard error at start\n"
           "  --window[=WxH]   an ordinary resizable window (800x600 unless given) instead of\n"
           "                   the whole screen; Alt+Enter switches between the two\n"
           "  --record FILE    write the game as it is played, frame by frame\n"
           "  --replay FILE    play a recording back instead of the keyboard and mouse\n"
           "  --dump FILE      write the state after every frame, one JSON object a line\n"
           "  -h, --help       this usage and the controls\n"
           "  --version        the version\n"
           "\n"
           "controls:\n"
           "  arrow keys, W A S D   walk forward, left, back, right\n"
           "  mouse                 look around\n"
           "  left mouse button     fire a carried pellet (one per press)\n"
           "  Escape (hold it)      quit\n";
}

const char* GameVersion() {
    return "velmarond " VELMAROND_VERSION "\n";
}

bool ParseGameArgs(int argc, char** argv, GameOptions* options, std::string* error) {
    *options = GameOptions{};
    optind = 0;
    opterr = 0;
    auto fail = [&](const std::string& what) {
        *error = what;
        return false;
    };
    auto path = [&](const char* name, std::string* out) { return TakeFileName(name, out, error); };
    OptionsGiven given(kOptions, kSeed);
    int64_t n = 0;
    for (;;) {
        int c = getopt_long(argc, argv, "h", kOptions, nullptr);
        if (c == -1) break;
        if (c == 'h') c = kHelp;
        if (c >= kSeed && c <= kVersion && !given.Once(c, error)) return false;
        switch (c) {
            case kSeed:
                if (!ParseWholeNumber(optarg, 0, UINT32_MAX, &n))
                    return fail("bad --seed '" + Shown(optarg) + "': 0 to 4294967295");
                options->seed = static_cast<uint32_t>(n);
                break;
            case kWindow:
                options->window.windowed = true;
                if (optarg != nullptr &&
                    !ParseSize(optarg, &options->window.width, &options->window.height))
                    return fail("bad --window size '" + Shown(optarg) +
                                "': WxH, 160 to 16384 by 120 to 16384, as in --window=1024x768");
                break;
            case kRecord:
                if (!path("record", &options->recordFile)) return false;
                break;
            case kReplay:
                if (!path("replay", &options->replayFile)) return false;
                break;
            case kDump:
                if (!path("dump", &options->dumpFile)) return false;
                break;
            case kHelp:
                options->help = true;
                break;
            case kVersion:
                options->version = true;
                break;
            default:
                return fail(RefusedOption(argc, argv, kOptions, kSeed));
        }
    }
    if (optind < argc) return fail("unexpected argument " + Shown(argv[optind]));
    // A recording played back while it is recorded, or a dump over either,
    // would destroy the file before it is read or written whole.
    std::vector<std::pair<std::string, std::string>> named;  // (option, file)
    if (!options->recordFile.empty()) named.emplace_back("--record", options->recordFile);
    if (!options->replayFile.empty()) named.emplace_back("--replay", options->replayFile);
    if (!options->dumpFile.empty()) named.emplace_back("--dump", options->dumpFile);
    return NamedOnce(named, error);
}

bool CheckRecording(const std::string& file, const std::string& text, std::string* error) {
    // The lines as the script's reader splits them: '#' starts a comment,
    // words are separated by white space.
    std::istringstream lines(text);
    std::string line, word;
    for (int lineNo = 1; std::getline(lines, line); ++lineNo) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        while (words >> word)
            if (word.rfind("place=", 0) == 0) {
                *error = file + ":" + std::to_string(lineNo) +
                         ": not a recording: place= is for the harness's scripts";
                return false;
            }
    }
    return true;
}
