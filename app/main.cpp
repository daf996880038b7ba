#include <cstdio>
#include <ctime>
#include <string>

#include "app/app.h"
#include "app/options.h"

int main(int argc, char** argv) {
    GameOptions options;
    std::string error;
    if (!ParseGameArgs(argc, argv, &options, &error)) {
        std::fprintf(stderr, "velmarond: %s (see velmarond --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(GameUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(GameVersion(), stdout);
        return 0;
    }
    auto system = platform::CreateSdlSystem(options.window);
    const uint32_t seed =
        options.seed ? *options.seed : static_cast<uint32_t>(system->CalendarTime());
    return RunGame(*system, seed);
}
