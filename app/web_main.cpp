// The game in a web page: the same start-up, frame pass and dump as the
// desktop game and the harness, on the browser's system, stepped by the
// page's animation frames at one game frame per 24 ms of real time.
//
// The page turns its query into arguments: --seed N, --script TEXT (an input
// script of the harness in place of the player), --frames N (stop after N
// frames), --dump (each frame's line of the harness's --dump on the console),
// --times (each frame waits for the renderer, and the frame costs are logged
// at the end), --live (once the script's last frame has run, the player's
// keyboard and mouse take over: a scene set up, then played).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "platform/files/resources.h"
#include "platform/web/web_sound.h"
#include "platform/web/web_system.h"
#include "record/dump.h"
#include "record/input_script.h"
#include "record/recording.h"
#include "sound/wave_resource.h"

namespace {

constexpr double kFrameMs = 24.0;
// After a stall (a hidden tab, a slow frame) at most this many frames are
// caught up in one animation frame; the rest of the delay is forgotten.
constexpr int64_t kMaxCatchUp = 4;
constexpr uint64_t kAudioRate = 44100;

struct WebGame {
    std::unique_ptr<platform::WebSystem> system;
    // The game as it is played, frame by frame, in memory: the page saves it.
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<RecordingSource> recording;
    std::string refused;  // why the last recording handed to the page was not played
    std::unique_ptr<World> world;
    FrameLoop loop;
    InputScript script;
    bool scripted = false, dump = false, times = false;
    bool live = false;       // once the script is over, the player plays on
    int32_t frameLimit = 0;  // 0: until Escape
    double origin = -1.0;
    double started = -1.0;  // the first animation frame's time, for the wall time
    int64_t stepped = 0;    // frames the clock has handed out since origin
    uint64_t audioDone = 0;
    std::vector<int16_t> sound;
    std::vector<float> frameMs;
    // The last frame's picture, read when the game stopped in the animation
    // frame that drew it: the canvas, which the frames are drawn into, keeps
    // it no longer than that.
    std::vector<uint8_t> picture;
    bool pictureKept = false;
    bool running = false;  // the animation frames are stepping the game
};

bool ParseCount(const char* text, uint64_t max, uint64_t* out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || v > max) return false;
    *out = v;
    return true;
}

void Refuse(const std::string& what) {
    std::fprintf(stderr, "velmarond: %s\n", what.c_str());
    platform::ShowGameOver("The game cannot start: " + what);
}

enum class Step { Ran, Paused, Ended };

// One game frame, as the harness runs it: the script's placement first, the
// passes of the loop until the frame has run, the frame's sound mixed (its 24
// ms, the remainder carried), the frame's line of the dump. Paused before
// the frame could run, it has not run; Ended once the loop has ended.
Step StepFrame(WebGame& w) {
    Game& game = w.world->game;
    if (w.scripted && w.live && game.frameCount >= w.script.lastFrame) {
        w.scripted = false;
        w.system->ClearScriptedInput();
    }
    if (w.scripted) {
        const ScriptFrame in = InputForFrame(w.script, game.frameCount + 1);
        if (in.place && game.player) {
            game.player->x = in.place->first;
            game.player->z = in.place->second;
        }
        w.system->SetScriptedInput(in.input);
    }
    const double t0 = w.times ? platform::WebNow() : 0.0;
    const int32_t next = game.frameCount + 1;
    game.soundStarts.clear();
    bool more = true;
    while (more && game.frameCount < next && !w.loop.paused) more = FramePass(*w.world, w.loop);
    if (game.frameCount < next) return more ? Step::Paused : Step::Ended;
    if (w.times) {
        w.system->FinishDrawing();
        w.frameMs.push_back(static_cast<float>(platform::WebNow() - t0));
    }

    const uint64_t target = static_cast<uint64_t>(game.frameCount) * kAudioRate * 24 / 1000;
    const int n = static_cast<int>(target - w.audioDone);
    w.audioDone = target;
    w.sound.assign(static_cast<size_t>(n) * 2, 0);
    if (w.world->devices.audio) w.world->devices.audio->Mix(w.sound.data(), n);
    platform::QueueWebAudio(w.sound.data(), n);

    if (w.dump) platform::ConsoleLog(FrameJson(game, w.world->devices.device->LastFrame()));
    return more ? Step::Ran : Step::Ended;
}

// While paused: the passes of the loop for the messages that came (one may
// go on), then one that shows the paused picture. No frame runs, and the
// time paused is not made up afterwards.
void PausedPasses(WebGame& w, double now) {
    const int32_t frames = w.world->game.frameCount;
    for (int i = 0; i < 64 && w.loop.paused && w.world->game.frameCount == frames; ++i)
        if (!FramePass(*w.world, w.loop)) break;
    w.origin = now - static_cast<double>(w.stepped) * kFrameMs;
}

// The frames' costs, and the wall time from the first animation frame to the
// end of the last frame against the game's own time (24 ms a frame): how far
// the page fell behind real time.
void LogTimes(const WebGame& w) {
    if (!w.times || w.frameMs.empty()) return;
    const double wallS = (platform::WebNow() - w.started) / 1000.0;
    const double gameS = static_cast<double>(w.frameMs.size()) * kFrameMs / 1000.0;
    std::vector<float> v = w.frameMs;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[std::min(v.size() - 1,
                          static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
    };
    char line[192];
    std::snprintf(line, sizeof line,
                  "frame_ms frames %zu median %.2f p95 %.2f p99 %.2f max %.2f wall_s %.2f game_s "
                  "%.2f behind_pct %.2f",
                  v.size(), at(0.5), at(0.95), at(0.99), v.back(), wallS, gameS,
                  (wallS - gameS) / gameS * 100.0);
    platform::ConsoleLog(line);
}

bool OnAnimationFrame(WebGame& w, double now) {
    // The first frame is due at once, the next 24 ms later.
    if (w.origin < 0) w.origin = now - kFrameMs;
    if (w.started < 0) w.started = now;
    w.system->StartAnimationFrame();
    if (w.loop.paused) PausedPasses(w, now);
    if (w.loop.paused) return true;
    // Whether this animation frame drew a game frame, whose picture the
    // canvas holds until the browser shows it.
    bool drewFrame = false;
    auto keepPicture = [&] { w.pictureKept = drewFrame && w.system->ReadPicture(&w.picture); };
    const int64_t due = static_cast<int64_t>(std::floor((now - w.origin) / kFrameMs));
    int64_t behind = due - w.stepped;
    if (behind > kMaxCatchUp) {
        w.origin += static_cast<double>(behind - kMaxCatchUp) * kFrameMs;
        behind = kMaxCatchUp;
    }
    for (int64_t i = 0; i < behind; ++i) {
        const int32_t before = w.world->game.frameCount;
        const Step step = StepFrame(w);
        if (w.world->game.frameCount != before) drewFrame = true;
        if (step == Step::Paused) {
            PausedPasses(w, now);
            return true;
        }
        ++w.stepped;
        platform::FirstFrameDrawn();
        const bool more = step == Step::Ran;
        const int32_t frames = w.world->game.frameCount;
        if (!more) {
            keepPicture();
            LogTimes(w);
            platform::ShowGameOver("Game over after " + std::to_string(frames) +
                                   " frames: New arena plays another.");
            return false;
        }
        if (w.frameLimit > 0 && frames >= w.frameLimit) {
            keepPicture();
            LogTimes(w);
            platform::ShowGameOver("Stopped after " + std::to_string(frames) + " frames.");
            return false;
        }
    }
    return true;
}

}  // namespace

// The picture of the last frame of `game` (the address the page was handed
// at start, Module.velmarondGame) once it has stopped, 800 x 600 RGBA with
// the top row first, for the page to read back; null while it runs, where
// it stopped without drawing a frame in its last animation frame, or for no
// game.
extern "C" const uint8_t* velmarond_web_picture(void* handle) {
    auto* game = static_cast<WebGame*>(handle);
    if (game == nullptr || !game->pictureKept) return nullptr;
    return game->picture.data();
}

namespace {

// Whether the game in play can be recorded: a script that puts the player
// somewhere (place=) makes a game no recording can make again.
bool Recordable(const WebGame& w) {
    if (!w.scripted) return true;
    return std::none_of(w.script.runs.begin(), w.script.runs.end(),
                        [](const auto& run) { return run.second.place.has_value(); });
}

// Starts the arena of `seed` on the page's system, recorded from its first
// frame: false with the game's end shown when it cannot start.
bool StartArena(WebGame& w, uint32_t seed) {
    w.world.reset();
    w.recording.reset();
    w.recorder = std::make_unique<Recorder>();
    w.recording = std::make_unique<RecordingSource>(w.system->player(), *w.recorder);
    w.world = std::make_unique<World>(w.system.get(), w.recording.get());
    if (!StartGame(*w.world, seed)) {
        // The system's error is already one line of its own.
        const std::string& error = w.system->window().Error();
        platform::ShowGameOver("The game cannot start: " +
                               (error.empty() ? std::string("start-up failed") : error));
        return false;
    }
    if (Recordable(w)) w.recorder->OpenInMemory(seed);
    std::fprintf(stderr, "velmarond: arena seed %u\n", seed);
    platform::ShowSeed(seed);
    return true;
}

void Run(WebGame* w) {
    w->running = true;
    platform::RunAnimationFrames([w](double now) {
        w->running = OnAnimationFrame(*w, now);
        return w->running;
    });
}

}  // namespace

// Another game in the same page (the page's "New arena"): the game in play
// ends as a closed window ends it, and the arena of `seed` starts, played by
// the player (a script of the page's address is not played again). A seed
// below 0 or past 2^32 - 1 is the clock's. False when it cannot start.
extern "C" int velmarond_new_arena(void* handle, double seed) {
    auto* w = static_cast<WebGame*>(handle);
    if (w == nullptr || !w->system) return 0;
    if (w->world) ReleaseAll(*w->world);
    w->world.reset();
    // The player's volume and mute go on into the new game.
    FrameLoop fresh;
    fresh.volume = w->loop.volume;
    fresh.muted = w->loop.muted;
    w->loop = std::move(fresh);
    w->system->window().GamePaused(false);  // the new game is not paused
    w->scripted = false;
    w->system->ClearScriptedInput();
    w->frameLimit = 0;
    w->origin = -1.0;
    w->started = -1.0;
    w->stepped = 0;
    w->audioDone = 0;
    w->frameMs.clear();
    const uint32_t arenaSeed = seed >= 0 && seed <= 4294967295.0
                                   ? static_cast<uint32_t>(seed)
                                   : static_cast<uint32_t>(w->system->clock().CalendarTime());
    if (!StartArena(*w, arenaSeed)) return 0;
    ApplySound(*w->world, w->loop);
    if (!w->running) Run(w);
    return 1;
}

// The recording of the game in play so far, as the desktop game writes one
// (valid until the next frame: the page copies it at once); null when there
// is none: no frame has run, or a script placed the player.
extern "C" const char* velmarond_web_recording(void* handle) {
    auto* w = static_cast<WebGame*>(handle);
    if (w == nullptr || !w->world || !w->recorder || w->recorder->Frames() == 0) return nullptr;
    return w->recorder->Text().c_str();
}

// Plays the recording in the `length` bytes at `text` (a file the player
// chose, whatever its bytes: a C string would end at a zero byte and leave
// the rest unchecked; the length is the page's number) in place of the game
// in play: its arena, of its own seed, frame by frame until its last frame
// or its Escape. The whole text is checked as the desktop's --replay checks
// a file; one that is no recording leaves the game in play alone. Returns ""
// once it plays, else the one line that says why not (valid until the next
// call).
extern "C" const char* velmarond_play_recording(void* handle, const char* text, double length) {
    auto* w = static_cast<WebGame*>(handle);
    if (w == nullptr || !w->system) return "the game is not running";
    // As the desktop reads a recording: no larger than any script needs.
    constexpr double kMostBytes = 64u << 20;
    if (!(length >= 0 && length <= kMostBytes) || (text == nullptr && length > 0)) {
        w->refused = "larger than 64 MiB, more than any recording needs";
        return w->refused.c_str();
    }
    const std::string bytes(text == nullptr ? "" : text, static_cast<size_t>(length));
    InputScript recording;
    std::string error;
    if (!ParseInputScript(bytes, &recording, &error)) {
        w->refused = error;
    } else if (!recording.seed) {
        w->refused = "not a recording: no seed line";
    } else if (!CheckRecording("input", bytes, &error)) {
        w->refused = error;
    } else {
        w->refused.clear();
    }
    if (!w->refused.empty()) return w->refused.c_str();
    // A new arena of the recording's seed, its frames as the page's script.
    if (!velmarond_new_arena(handle, *recording.seed)) {
        w->refused = "the game cannot start";
        return w->refused.c_str();
    }
    w->script = std::move(recording);
    w->scripted = true;
    w->live = false;
    w->system->SetScriptedInput(FrameInput{});
    // As the harness plays one: to its last frame, unless Escape ends it first.
    w->frameLimit = std::max(w->script.lastFrame, 1);
    return "";
}

// The page's track, which it fetches once the first frame is drawn: the
// `length` bytes of its file at `bytes`, or null bytes and `why` it did not
// come. The file is checked as the game checks an embedded wave and must be
// the one this build was made with; from then on the page's sound has it.
// A track that did not come or is refused leaves the effects alone, and one
// line says so. Only the first call counts.
extern "C" void velmarond_web_track(const uint8_t* bytes, double length, const char* why) {
    const platform::LaterResource* track = platform::LaterResourceAt(0);
    if (track == nullptr || platform::WebTrackState() != platform::WebTrack::Coming) return;
    std::string refused;
    constexpr double kMostBytes = 64u << 20;
    if (bytes == nullptr) {
        refused = std::string("did not come (") + (why != nullptr ? why : "no reason given") + ")";
    } else if (!(length >= 0 && length <= kMostBytes)) {
        refused = "is larger than 64 MiB, no track of this game";
    } else {
        const std::span<const uint8_t> file(bytes, static_cast<size_t>(length));
        const uint8_t* format = nullptr;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!ParseWaveResource(nullptr, file.data(), file.size(), &format, &data, &size)) {
            refused = "is no usable wave file";
        } else {
            const std::string error = platform::FillLaterResource(track->name, file);
            if (!error.empty()) refused = "is not this build's (" + error + ")";
        }
    }
    if (!refused.empty()) {
        platform::WebTrackMissing();
        platform::MarkTrack(false);
        std::fprintf(stderr, "velmarond: the track %s: the game plays on with its effects only\n",
                     refused.c_str());
        return;
    }
    const std::string line = platform::WebTrackArrived(
        platform::LoadResource(track->name).subspan(track->header.size()));
    platform::MarkTrack(line.empty());
    if (!line.empty())
        std::fprintf(stderr,
                     "velmarond: the track came, but %s: the game in play goes on with its "
                     "effects only\n",
                     line.c_str());
}

int main(int argc, char** argv) {
    auto* w = new WebGame;  // lives as long as the page: the animation frames use it
    std::optional<uint32_t> seed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t n = 0;
        if (arg == "--dump") {
            w->dump = true;
        } else if (arg == "--live") {
            w->live = true;
        } else if (arg == "--times") {
            w->times = true;
        } else if (arg == "--seed" && ParseCount(value, 0xFFFFFFFFu, &n)) {
            seed = static_cast<uint32_t>(n);
            ++i;
        } else if (arg == "--frames" && ParseCount(value, 0x7FFFFFFF, &n) && n > 0) {
            w->frameLimit = static_cast<int32_t>(n);
            ++i;
        } else if (arg == "--script" && value != nullptr) {
            std::string error;
            if (!ParseInputScript(value, &w->script, &error)) {
                Refuse("the script: " + error);
                return 1;
            }
            w->scripted = true;
            ++i;
        } else {
            Refuse("a bad parameter: " + arg + (value != nullptr ? std::string(" ") + value : ""));
            return 1;
        }
    }
    if (w->script.seed) {
        if (seed && *seed != *w->script.seed) {
            Refuse("seed " + std::to_string(*seed) + " disagrees with the script's seed " +
                   std::to_string(*w->script.seed));
            return 1;
        }
        seed = w->script.seed;
        // A recording carries its length, as the harness reads it: one that
        // ends without Escape (its window was closed) stops at its last frame.
        if (w->frameLimit == 0 && !w->live) w->frameLimit = std::max(w->script.lastFrame, 1);
    }

    // The track comes after the first frame; the game plays its silence meanwhile.
    if (const platform::LaterResource* track = platform::LaterResourceAt(0))
        platform::ExpectWebTrack(static_cast<uint32_t>(track->sampleBytes));
    w->system = platform::CreateWebSystem();
    if (w->scripted) w->system->SetScriptedInput(FrameInput{});
    const uint32_t arenaSeed =
        seed ? *seed : static_cast<uint32_t>(w->system->clock().CalendarTime());
    if (!StartArena(*w, arenaSeed)) return 1;
    platform::HandGameToPage(w);
    Run(w);
    return 0;
}
