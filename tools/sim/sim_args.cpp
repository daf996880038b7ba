#include "tools/sim/sim_args.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "record/input_script.h"

namespace {

enum Option {
    kSeed = 1000,
    kFrames,
    kInput,
    kRender,
    kArenaJson,
    kDump,
    kScreenshot,
    kAudio,
    kBench,
    kTimes,
    kMonkey,
    kRepeatFrame,
    kPauseUs,
    kHelp,
};

const option kOptions[] = {
    {"seed", required_argument, nullptr, kSeed},
    {"frames", required_argument, nullptr, kFrames},
    {"input", required_argument, nullptr, kInput},
    {"render", required_argument, nullptr, kRender},
    {"arena-json", required_argument, nullptr, kArenaJson},
    {"dump", required_argument, nullptr, kDump},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"audio", required_argument, nullptr, kAudio},
    {"bench", no_argument, nullptr, kBench},
    {"times", required_argument, nullptr, kTimes},
    {"monkey", required_argument, nullptr, kMonkey},
    {"repeat-frame", required_argument, nullptr, kRepeatFrame},
    {"pause-us", required_argument, nullptr, kPauseUs},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

constexpr int64_t kMostRepeats = 100000;
constexpr int64_t kLongestPause = 1000000;  // a second

}  // namespace

const char* SimUsage() {
    return "usage: velmarond-sim [--seed N] [--frames N] [--input FILE | --monkey SEED]\n"
           "                     [--render none|gl] [--arena-json FILE] [--dump FILE]\n"
           "                     [--screenshot N:FILE.png]... [--audio FILE.wav] [--times FILE]\n"
           "                     [--bench] [--repeat-frame N:COUNT] [--pause-us N] [-h|--help]\n";
}

bool ParseSimArgs(int argc, char** argv, SimArgs* args, std::string* error) {
    *args = SimArgs{};
    optind = 0;  // a fresh scan, whatever a previous call left
    opterr = 0;
    auto fail = [&](const std::string& what) {
        *error = what;
        return false;
    };
    auto path = [&](const char* name, std::string* out) { return TakeFileName(name, out, error); };
    int64_t n = 0;
    bool renderGiven = false, renderNone = false;
    OptionsGiven given(kOptions, kSeed);
    for (;;) {
        int c = getopt_long(argc, argv, "h", kOptions, nullptr);
        if (c == -1) break;
        if (c == 'h') c = kHelp;
        // Every option comes once but --screenshot, one for each picture.
        if (c >= kSeed && c <= kHelp && c != kScreenshot && !given.Once(c, error)) return false;
        switch (c) {
            case kSeed:
                if (!ParseWholeNumber(optarg, 0, UINT32_MAX, &n))
                    return fail("bad --seed '" + Shown(optarg) + "': 0 to 4294967295");
                args->seed = static_cast<uint32_t>(n);
                break;
            case kFrames:
                if (!ParseWholeNumber(optarg, 1, INT32_MAX, &n))
                    return fail("bad --frames '" + Shown(optarg) + "': 1 to 2147483647");
                args->frames = static_cast<int32_t>(n);
                args->framesGiven = true;
                break;
            case kInput:
                if (!path("input", &args->inputFile)) return false;
                break;
            case kRender:
                if (std::strcmp(optarg, "gl") == 0)
                    renderNone = false;
                else if (std::strcmp(optarg, "none") == 0)
                    renderNone = true;
                else
                    return fail("--render takes none or gl");
                renderGiven = true;
                break;
            case kArenaJson:
                if (!path("arena-json", &args->arenaJsonFile)) return false;
                break;
            case kDump:
                if (!path("dump", &args->dumpFile)) return false;
                break;
            case kAudio:
                if (!path("audio", &args->audioFile)) return false;
                break;
            case kTimes:
                if (!path("times", &args->timesFile)) return false;
                break;
            case kScreenshot: {
                const char* colon = std::strchr(optarg, ':');
                if (colon == nullptr || colon[1] == '\0' ||
                    !ParseWholeNumber(
                        std::string(optarg, static_cast<size_t>(colon - optarg)).c_str(), 1,
                        INT32_MAX, &n))
                    return fail("--screenshot takes N:FILE.png");
                args->screenshots.emplace_back(static_cast<int32_t>(n), colon + 1);
                break;
            }
            case kMonkey:
                if (!ParseWholeNumber(optarg, 0, UINT32_MAX, &n))
                    return fail("bad --monkey '" + Shown(optarg) + "': 0 to 4294967295");
                args->monkeySeed = static_cast<uint32_t>(n);
                break;
            case kRepeatFrame: {
                const char* colon = std::strchr(optarg, ':');
                int64_t count = 0;
                if (colon == nullptr ||
                    !ParseWholeNumber(
                        std::string(optarg, static_cast<size_t>(colon - optarg)).c_str(), 1,
                        INT32_MAX, &n) ||
                    !ParseWholeNumber(colon + 1, 1, kMostRepeats, &count))
                    return fail("--repeat-frame takes N:COUNT, COUNT 1 to " +
                                std::to_string(kMostRepeats));
                args->repeatFrame = static_cast<int32_t>(n);
                args->repeatCount = static_cast<int32_t>(count);
                break;
            }
            case kPauseUs:
                if (!ParseWholeNumber(optarg, 0, kLongestPause, &n))
                    return fail("bad --pause-us '" + Shown(optarg) + "': 0 to " +
                                std::to_string(kLongestPause));
                args->pauseMicros = static_cast<int32_t>(n);
                break;
            case kBench:
                args->bench = true;
                break;
            case kHelp:
                args->help = true;
                break;
            default:
                return fail(RefusedOption(argc, argv, kOptions, kSeed));
        }
    }
    if (optind < argc) return fail("unexpected argument " + Shown(argv[optind]));
    // A screenshot or a repeat draws its frame, whatever the order of the options.
    const bool draws = !args->screenshots.empty() || args->repeatFrame > 0;
    args->renderGl = draws || (renderGiven && !renderNone);
    if (args->help) return true;

    if (draws && renderGiven && renderNone)
        return fail("--render none cannot go with --screenshot or --repeat-frame, which draw");

    if (args->monkeySeed && !args->inputFile.empty())
        return fail(
            "--monkey and --input cannot be used together: the monkey plays instead of the script");
    // Without --frames a recording gives the run its length, checked once it is read.
    if (args->framesGiven && args->repeatFrame > args->frames)
        return fail("--repeat-frame " + std::to_string(args->repeatFrame) +
                    " is past the last frame (" + std::to_string(args->frames) + ")");
    for (const auto& [frame, file] : args->screenshots)
        if (args->framesGiven && frame > args->frames)
            return fail("--screenshot " + std::to_string(frame) + ":" + Shown(file, 200) +
                        " is past the last frame (" + std::to_string(args->frames) + ")");

    // Two outputs on one file, or an output on the script, would overwrite one
    // with the other: compared through links, hard and symbolic. /dev/null
    // takes any number.
    std::vector<std::pair<std::string, std::string>> named;  // (option, file)
    if (!args->inputFile.empty()) named.emplace_back("--input", args->inputFile);
    if (!args->arenaJsonFile.empty()) named.emplace_back("--arena-json", args->arenaJsonFile);
    if (!args->dumpFile.empty()) named.emplace_back("--dump", args->dumpFile);
    if (!args->audioFile.empty()) named.emplace_back("--audio", args->audioFile);
    if (!args->timesFile.empty()) named.emplace_back("--times", args->timesFile);
    for (const auto& [frame, file] : args->screenshots) {
        if (file.empty()) return fail("--screenshot needs a file name after N:");
        named.emplace_back("--screenshot", file);
    }
    return NamedOnce(named, error);
}
