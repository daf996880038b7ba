#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "app/settings.h"
#include "platform/sdl/sdl.h"
#include "platform/system/ending_signals.h"
#include "record/recording.h"

int main(int argc, char** argv) {
    // While the game is still one thread: it sets the environment.
    platform::ChooseRendererThreads();
    // Before SDL, which would otherwise take SIGINT and SIGTERM for itself.
    platform::CatchEndingSignals();
    GameOptions options;
    std::string error;
    auto refuse = [&](const std::string& what) {
        std::fprintf(stderr, "velmarond: %s (see velmarond --help)\n", what.c_str());
        return 2;
    };
    if (!ParseGameArgs(argc, argv, &options, &error)) return refuse(error);
    if (options.help) {
        std::fputs(GameUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(GameVersion(), stdout);
        return 0;
    }
    InputScript recording;
    if (!options.replayFile.empty()) {
        std::string text;
        if (!ReadInputScriptFile(options.replayFile, &text, &error)) return refuse(error);
        if (!ParseInputScript(text, &recording, &error))
            return refuse(options.replayFile + ": " + error);
        if (!recording.seed) return refuse(options.replayFile + ": not a recording: no seed line");
        if (!CheckRecording(options.replayFile, text, &error)) return refuse(error);
        if (options.seed && *options.seed != *recording.seed)
            return refuse("--seed " + std::to_string(*options.seed) +
                          " disagrees with the recording's seed " +
                          std::to_string(*recording.seed));
        options.seed = recording.seed;
    }

    // The recording is touched only once the game has started; whether it
    // can be written is known before any window opens.
    if (!options.recordFile.empty() && !Recorder::CanWrite(options.recordFile, &error)) {
        std::fprintf(stderr, "velmarond: %s\n", error.c_str());
        return 1;
    }

    // The player's settings, the options over them. What is wrong in the
    // file is told and keeps its default; none of it stops the game.
    std::vector<std::string> problems;
    const GameSetup setup = LoadGameSetup(options, platform::KnownKeyName, &problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "velmarond: %s\n", problem.c_str());

    // The system, with a replay in place of the player and a recorder over it.
    const auto sdl = platform::CreateSdlSystem(setup.window, setup.input);
    platform::InputSource* input = &sdl->player();
    std::unique_ptr<ReplaySource> replay;
    if (!options.replayFile.empty()) {
        replay = std::make_unique<ReplaySource>(*input, std::move(recording));
        input = replay.get();
    }
    const uint32_t seed =
        options.seed ? *options.seed : static_cast<uint32_t>(sdl->clock().CalendarTime());
    Recorder recorder;
    std::unique_ptr<RecordingSource> recording_source;
    RunExtras extras;
    if (!options.recordFile.empty()) {
        recording_source = std::make_unique<RecordingSource>(*input, recorder);
        input = recording_source.get();
        extras.recorder = &recorder;
        extras.recordFile = options.recordFile;
    }
    extras.input = input;
    extras.volume = setup.volume;
    extras.muted = setup.muted;
    if (!setup.settingsFile.empty()) {
        // The player's volume is kept for the next game; a file that cannot
        // be written is told once, and the game plays on.
        extras.soundChanged = [file = setup.settingsFile, told = false](int volume,
                                                                        bool muted) mutable {
            std::string why;
            if (!SaveSoundSettings(file, volume, muted, &why) && !told) {
                std::fprintf(stderr, "velmarond: the volume is not kept: %s\n", why.c_str());
                told = true;
            }
        };
    }
    extras.dumpFile = options.dumpFile;
    extras.timesFile = options.timesFile;
    if (replay) extras.finished = [&] { return replay->Finished(); };
    int status = RunGame(*sdl, seed, extras);
    if (const int signal = platform::EndingSignal(); signal != 0) {
        // Ended as asked, everything written; the status tells the caller how.
        std::fprintf(stderr, "velmarond: ended by %s\n", platform::EndingSignalName(signal));
        if (status == 0) status = 128 + signal;
    }
    return status;
}
