#include "tools/sim/sim.h"

#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Where valgrind's header is not to be had (the harness under Node), the
// marks do nothing, as they do outside callgrind.
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/audio/sound.h"
#include "platform/files/output_file.h"
#include "platform/files/png_image.h"
#include "platform/gl/gl_executor.h"
#include "platform/sdl/offscreen_gl.h"
#include "record/dump.h"
#include "tools/sim/sim_args.h"
#include "tools/sim/video.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Times the executor it wraps, so that logic and rendering are measured apart.
// The renderer works on after its calls return: the time counts until it has
// finished the frame.
class TimingExecutor : public platform::FrameExecutor {
  public:
    TimingExecutor(platform::GlExecutor* inner, Simulation* sim) : inner_(inner), sim_(sim) {}
    void Execute(const platform::FrameRecord& frame) override {
        if (!sim_->drawing) return;
        const auto t0 = Clock::now();
        inner_->Execute(frame);
        inner_->Finish();
        sim_->renderMicros = MicrosSince(t0);
        if (sim_->repeatNext > 0) {
            const auto r0 = Clock::now();
            Repeat(frame, std::exchange(sim_->repeatNext, 0));
            sim_->repeatTotalMicros = MicrosSince(r0);
        }
    }

  private:
    // The same commands again, each time to the renderer's finish. Under
    // callgrind started with --instr-atstart=no, these are all it counts, in
    // every thread (the renderer's own among them); elsewhere the two marks
    // do nothing. The picture comes out as it was: the commands are the same.
    // Once first, neither timed nor counted: the frame was drawn after other
    // frames (or after none), and the renderer may set up for the states the
    // frame leaves behind only when it starts from them (a shader compiled on
    // the second execution, which the count must not take in).
    [[gnu::noinline]] void Repeat(const platform::FrameRecord& frame, int32_t count) {
        sim_->repeatMicros.clear();
        inner_->Execute(frame);
        inner_->Finish();
        CALLGRIND_START_INSTRUMENTATION;
        for (int32_t i = 0; i < count; ++i) {
            const auto t0 = Clock::now();
            inner_->Execute(frame);
            inner_->Finish();
            sim_->repeatMicros.push_back(static_cast<float>(MicrosSince(t0)));
        }
        CALLGRIND_STOP_INSTRUMENTATION;
    }

    platform::GlExecutor* inner_;
    Simulation* sim_;
};

constexpr int kAudioRate = 44100;

void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

struct Stats {
    double median, p99, max;
};

Stats Summarise(std::vector<float> v) {
    if (v.empty()) return {0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    };
    return {at(0.5), at(0.99), v.back()};
}

}  // namespace

Simulation::Simulation() {
    headless.system.echoDebug = true;
}

Simulation::~Simulation() = default;

bool Simulation::Start(const SimOptions& opts, std::string* error) {
    options = opts;
    if (opts.monkeySeed) monkey_.emplace(*opts.monkeySeed);
    if (opts.renderGl) {
        gl_ = platform::OffscreenGl::Create(error);
        if (!gl_) return false;
        timing_ = std::make_unique<TimingExecutor>(&gl_->Executor(), this);
        headless.system.executor = timing_.get();
    }
    if (!headless.Start(opts.seed)) {
        *error = "start-up failed";
        return false;
    }
    return true;
}

bool Simulation::StepFrame() {
    lastPlaced = false;
    Game& g = game();
    const ScriptFrame in =
        monkey_ ? monkey_->Next(g) : InputForFrame(options.input, g.frameCount + 1);
    if (in.place && g.player) {
        g.player->x = in.place->first;
        g.player->z = in.place->second;
        lastPlaced = true;
    }
    renderMicros = 0;
    return headless.StepFrame(in.input);
}

bool Simulation::ReadPicture(std::vector<uint8_t>* rgba) {
    return gl_ && gl_->Executor().ReadPixels(rgba);
}

namespace {

// A WAV header for 16-bit stereo at 44100 Hz with `dataBytes` of samples.
std::string WavHeader(uint32_t dataBytes) {
    std::string s = "RIFF";
    PutLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    PutLe(s, 16, 4);
    PutLe(s, 1, 2);
    PutLe(s, 2, 2);
    PutLe(s, kAudioRate, 4);
    PutLe(s, kAudioRate * 4, 4);
    PutLe(s, 4, 2);
    PutLe(s, 16, 2);
    s += "data";
    PutLe(s, dataBytes, 4);
    return s;
}

// Bytes of sound in `frames` frames of 24 ms.
uint32_t AudioBytes(int64_t frames) {
    const uint64_t sampleFrames = static_cast<uint64_t>(frames) * kAudioRate * 24 / 1000;
    return static_cast<uint32_t>(std::min<uint64_t>(sampleFrames * 4, 0xFFFFFFFFu - 36));
}

// The outputs a run was asked for, opened before its first frame.
struct Output {
    platform::OutputFile file;
    bool wanted = false;
};

}  // namespace

int RunSim(int argc, char** argv) {
    SimArgs args;
    std::string error;
    if (!ParseSimArgs(argc, argv, &args, &error)) {
        std::fprintf(stderr, "velmarond-sim: %s (see velmarond-sim --help)\n", error.c_str());
        return 2;
    }
    if (args.help) {
        std::fputs(SimUsage(), stdout);
        return 0;
    }
    SimOptions opts;
    opts.frames = args.frames;
    opts.renderGl = args.renderGl;
    opts.screenshots = args.screenshots;
    opts.monkeySeed = args.monkeySeed;
    opts.seed = args.seed ? *args.seed : static_cast<uint32_t>(std::time(nullptr));
    if (!args.inputFile.empty()) {
        std::string text;
        if (!ReadInputScriptFile(args.inputFile, &text, &error) ||
            !ParseInputScript(text, &opts.input, &error)) {
            std::fprintf(stderr, "%s%s\n",
                         error.rfind("input:", 0) == 0 ? "" : "velmarond-sim: ", error.c_str());
            return 2;
        }
        // A recording carries its seed and its length.
        if (opts.input.seed) {
            if (args.seed && *args.seed != *opts.input.seed) {
                std::fprintf(stderr,
                             "velmarond-sim: --seed %u disagrees with the recording's seed %u\n",
                             *args.seed, *opts.input.seed);
                return 2;
            }
            opts.seed = *opts.input.seed;
            if (!args.framesGiven) opts.frames = std::max(opts.input.lastFrame, 1);
        }
    }

    for (const auto& [frame, file] : opts.screenshots)
        if (frame > opts.frames) {
            std::fprintf(stderr, "velmarond-sim: --screenshot %d:%s is past the last frame (%d)\n",
                         frame, file.c_str(), opts.frames);
            return 2;
        }

    // Every output is opened before the first frame, and each is put in place
    // only once it is whole.
    Output arenaJson, dump, audio, times;
    for (auto [out, file] :
         {std::pair{&arenaJson, &args.arenaJsonFile}, std::pair{&dump, &args.dumpFile},
          std::pair{&audio, &args.audioFile}, std::pair{&times, &args.timesFile}}) {
        if (file->empty()) continue;
        out->wanted = true;
        if (!out->file.Open(*file, &error)) {
            std::fprintf(stderr, "velmarond-sim: cannot write %s\n", error.c_str());
            return 1;
        }
    }
    // The video is made whole in memory and put in place at the end, as the others.
    std::unique_ptr<VideoWriter> video;
    if (!args.videoFile.empty()) {
        video = std::make_unique<VideoWriter>();
        if (!video->Open(args.videoFile, &error)) {
            std::fprintf(stderr, "velmarond-sim: cannot write %s\n", error.c_str());
            return 1;
        }
    }
    // On a terminal, the video's progress on one line rewritten each frame.
    const bool showProgress = video && isatty(STDERR_FILENO);

    const auto startT0 = Clock::now();
    Simulation sim;
    if (!sim.Start(opts, &error)) {
        std::fprintf(stderr, "velmarond-sim: %s\n", error.c_str());
        return 1;
    }
    if (arenaJson.wanted) arenaJson.file.Write(ArenaJson(sim.game().arena, opts.seed));
    if (audio.wanted) audio.file.Write(WavHeader(AudioBytes(opts.frames)));
    if (times.wanted) times.file.Write(std::string("frame logic_us render_us\n"));

    std::vector<float> logicTimes, renderTimes;  // only for --bench
    std::vector<int16_t> sound;
    uint64_t soundBytes = 0;
    double startupMicros = 0;
    int status = 0;
    int32_t framesRun = 0;
    InvariantState invariants;
    for (int32_t f = 1; f <= opts.frames; ++f) {
        // Before the frame to repeat, only the frames to picture are drawn:
        // the executor keeps nothing from one frame that the next one's
        // picture depends on, and under valgrind drawing is slow.
        sim.drawing = args.repeatFrame == 0 || f >= args.repeatFrame || video ||
                      std::any_of(opts.screenshots.begin(), opts.screenshots.end(),
                                  [f](const auto& s) { return s.first == f; });
        if (f == args.repeatFrame) sim.repeatNext = args.repeatCount;
        // Between frames the processor idles, as it does while a renderer
        // finishes a frame: the logic is then timed as it runs after that.
        if (f > 1 && args.pauseMicros > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(args.pauseMicros));
        const auto t0 = Clock::now();
        const bool ran = sim.StepFrame();
        const double total = MicrosSince(t0);
        if (!ran) break;
        framesRun = f;
        // The repeats are no part of the frame's own logic, nor of the start-up.
        double repeats = 0;
        if (f == args.repeatFrame) {
            repeats = sim.repeatTotalMicros;
            sim.repeatNext = 0;  // not taken where the frame executed no commands
        }
        if (f == 1) startupMicros = MicrosSince(startT0) - repeats;
        const double logic = total - sim.renderMicros - repeats;
        if (args.bench) {
            logicTimes.push_back(static_cast<float>(logic));
            if (opts.renderGl && sim.drawing)
                renderTimes.push_back(static_cast<float>(sim.renderMicros));
        }
        if (times.wanted) {
            char line[64];
            std::snprintf(line, sizeof line, "%d %.1f %.1f\n", f, logic,
                          opts.renderGl ? sim.renderMicros : 0.0);
            times.file.Write(std::string(line));
        }
        // The mixer plays on whether or not the sound is kept: the next frame's
        // sounds depend on which have ended.
        sound.clear();
        sim.headless.MixFrameAudio(&sound);
        if (audio.wanted) {
            audio.file.Write(sound.data(), sound.size() * sizeof(int16_t));
            soundBytes += sound.size() * sizeof(int16_t);
        }
        if (video) {
            std::vector<uint8_t> rgba;
            const bool read = sim.ReadPicture(&rgba);
            if (!video->AddFrame(read ? rgba.data() : nullptr, sound.data(), sound.size() / 2)) {
                // What went wrong is told once the video is given up, below.
                if (showProgress) std::fputc('\n', stderr);
                status = 1;
                break;
            }
            if (showProgress) std::fprintf(stderr, "\rvideo: frame %d of %d", f, opts.frames);
        }
        if (opts.monkeySeed) {
            invariants.placed = sim.lastPlaced;
            const std::string broken = CheckInvariants(sim.game(), invariants);
            if (!broken.empty()) {
                std::fprintf(stderr, "velmarond-sim: frame %d, seed %u, monkey %u: %s\n", f,
                             opts.seed, *opts.monkeySeed, broken.c_str());
                status = 3;
                break;
            }
        }
        if (dump.wanted)
            dump.file.Write(FrameJson(sim.game(), sim.headless.world.devices.device->LastFrame()));
        for (const auto& [frame, path] : opts.screenshots) {
            if (frame != f) continue;
            std::vector<uint8_t> rgba;
            if (!sim.ReadPicture(&rgba) ||
                !platform::WritePng(path, 800, 600, rgba.data(), &error)) {
                std::fprintf(stderr, "velmarond-sim: screenshot %s failed: %s\n", path.c_str(),
                             error.c_str());
                status = 1;
            }
        }
        if (sim.headless.loop.quit || sim.headless.loop.released) break;
    }
    if (args.repeatFrame > framesRun) {
        std::fprintf(stderr, "velmarond-sim: frame %d not repeated: the game ended at frame %d\n",
                     args.repeatFrame, framesRun);
        if (status == 0) status = 1;
    } else if (args.repeatFrame > 0 && sim.repeatMicros.empty()) {
        std::fprintf(stderr, "velmarond-sim: frame %d not repeated: it drew nothing\n",
                     args.repeatFrame);
        if (status == 0) status = 1;
    }
    for (const auto& [frame, path] : opts.screenshots) {
        if (frame <= framesRun) continue;
        std::fprintf(stderr, "velmarond-sim: screenshot %s not taken: the game ended at frame %d\n",
                     path.c_str(), framesRun);
        if (status == 0) status = 1;
    }
    if (opts.monkeySeed)
        std::printf(
            "monkey %u: %d frames, game state %d (states 1, 2, 3 from frames %d, %d, %d), wall "
            "crossings %lld\n",
            *opts.monkeySeed, sim.game().frameCount, static_cast<int>(sim.game().gameState),
            invariants.stateFrames[1], invariants.stateFrames[2], invariants.stateFrames[3],
            static_cast<long long>(invariants.wallCrossings));
    if (audio.wanted && soundBytes != AudioBytes(opts.frames)) {
        // The run ended early: the header gets the sizes it really has, where
        // the file can be written back into (not a pipe).
        const std::string header = WavHeader(static_cast<uint32_t>(soundBytes));
        audio.file.Overwrite(0, header.data(), header.size());
    }
    for (Output* out : {&arenaJson, &dump, &audio, &times}) {
        if (!out->wanted) continue;
        if (!out->file.Commit(&error)) {
            std::fprintf(stderr, "velmarond-sim: cannot write %s\n", error.c_str());
            status = status == 0 ? 1 : status;
        }
    }
    if (video) {
        if (showProgress && status == 0) std::fputc('\n', stderr);
        if (!video->Finish(&error)) {
            std::fprintf(stderr, "velmarond-sim: cannot write %s\n", error.c_str());
            status = status == 0 ? 1 : status;
        }
    }
    if (args.bench) {
        const Stats l = Summarise(logicTimes), r = Summarise(renderTimes);
        std::printf("frames %zu\n", logicTimes.size());
        std::printf("logic_us median %.1f p99 %.1f max %.1f\n", l.median, l.p99, l.max);
        if (opts.renderGl)
            std::printf("render_us median %.1f p99 %.1f max %.1f\n", r.median, r.p99, r.max);
        std::printf("startup_us %.0f\n", startupMicros);
    }
    if (args.repeatFrame > 0 && !sim.repeatMicros.empty()) {
        const Stats r = Summarise(sim.repeatMicros);
        std::printf("repeat_us frame %d count %zu least %.1f median %.1f\n", args.repeatFrame,
                    sim.repeatMicros.size(),
                    *std::min_element(sim.repeatMicros.begin(), sim.repeatMicros.end()), r.median);
    }
    if (std::fflush(stdout) != 0 && status == 0) {
        std::fprintf(stderr, "velmarond-sim: cannot write the standard output: %s\n",
                     std::strerror(errno));
        status = 1;
    }
    return status;
}
