#include "tools/sim/sim_args.h"

#include <getopt.h>

#include <climits>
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
    kVideo,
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
    {"video", required_argument, nullptr, kVideo},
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
           "                     [--screenshot N:FILE.png]... [--audio FILE.wav] [--video "
           "FILE.webm]\n"
           "                     [--times FILE] [--bench] [--repeat-frame N:COUNT] [--pause-us N]\n"
           "                     [-h|--help]\n";
}

bool ParseSimArgs(int argc, char** argv, SimArgs* args, std::string* error) {
    *args = SimArgs{};
    auto fail = [&](const std::string& what) {
        *error = what;
        return false;
    };
    int64_t n = 0;
    bool renderGiven = false, renderNone = false;
    // Every option comes once but --screenshot, one for each picture.
    OptionScan scan(argc, argv, kOptions, kSeed, kHelp, kScreenshot);
    for (;;) {
        const int c = scan.Next(error);
        if (c == 0) break;
        switch (c) {
            case kSeed:
                if (!scan.Number(0, UINT32_MAX, &n, error)) return false;
                args->seed = static_cast<uint32_t>(n);
                break;
            case kFrames:
                if (!scan.Number(1, INT32_MAX, &n, error)) return false;
                args->frames = static_cast<int32_t>(n);
                args->framesGiven = true;
                break;
            case kInput:
                if (!scan.FileName(&args->inputFile, error)) return false;
                break;
            case kRender:
                if (std::strcmp(scan.Value(), "gl") == 0)
                    renderNone = false;
                else if (std::strcmp(scan.Value(), "none") == 0)
                    renderNone = true;
                else
                    return fail("--render takes none or gl");
                renderGiven = true;
                break;
            case kArenaJson:
                if (!scan.FileName(&args->arenaJsonFile, error)) return false;
                break;
            case kDump:
                if (!scan.FileName(&args->dumpFile, error)) return false;
                break;
            case kAudio:
                if (!scan.FileName(&args->audioFile, error)) return false;
                break;
            case kVideo:
                if (!scan.FileName(&args->videoFile, error)) return false;
                break;
            case kTimes:
                if (!scan.FileName(&args->timesFile, error)) return false;
                break;
            case kScreenshot: {
                const char* file = nullptr;
                if (!ParseNumberBefore(scan.Value(), ':', 1, INT32_MAX, &n, &file) ||
                    file[0] == '\0')
                    return fail("--screenshot takes N:FILE.png");
                args->screenshots.emplace_back(static_cast<int32_t>(n), file);
                break;
            }
            case kMonkey:
                if (!scan.Number(0, UINT32_MAX, &n, error)) return false;
                args->monkeySeed = static_cast<uint32_t>(n);
                break;
            case kRepeatFrame: {
                const char* rest = nullptr;
                int64_t count = 0;
                if (!ParseNumberBefore(scan.Value(), ':', 1, INT32_MAX, &n, &rest) ||
                    !ParseWholeNumber(rest, 1, kMostRepeats, &count))
                    return fail("--repeat-frame takes N:COUNT, COUNT 1 to " +
                                std::to_string(kMostRepeats));
                args->repeatFrame = static_cast<int32_t>(n);
                args->repeatCount = static_cast<int32_t>(count);
                break;
            }
            case kPauseUs:
                if (!scan.Number(0, kLongestPause, &n, error)) return false;
                args->pauseMicros = static_cast<int32_t>(n);
                break;
            case kBench:
                args->bench = true;
                break;
            case kHelp:
                args->help = true;
                break;
            default:  // refused, with its line
                return false;
        }
    }
    // A screenshot, a repeat or a video draws its frames, whatever the order of the options.
    const bool draws =
        !args->screenshots.empty() || args->repeatFrame > 0 || !args->videoFile.empty();
    args->renderGl = draws || (renderGiven && !renderNone);
    if (args->help) return true;

    if (draws && renderGiven && renderNone)
        return fail(
            "--render none cannot go with --screenshot, --repeat-frame or --video, which draw");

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
    if (!args->videoFile.empty()) named.emplace_back("--video", args->videoFile);
    for (const auto& [frame, file] : args->screenshots) {
        if (file.empty()) return fail("--screenshot needs a file name after N:");
        named.emplace_back("--screenshot", file);
    }
    return NamedOnce(named, error);
}
