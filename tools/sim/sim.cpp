#include "tools/sim/sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "flow/world.h"
#include "platform/gl_executor.h"
#include "platform/offscreen_gl.h"
#include "platform/png_image.h"
#include "platform/sound.h"
#include "tools/sim/dump.h"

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
    TimingExecutor(platform::GlExecutor* inner, double* micros) : inner_(inner), micros_(micros) {}
    void Execute(const platform::FrameRecord& frame) override {
        const auto t0 = Clock::now();
        inner_->Execute(frame);
        inner_->Finish();
        *micros_ = MicrosSince(t0);
    }

private:
    platform::GlExecutor* inner_;
    double* micros_;
};


constexpr int kAudioRate = 44100;
constexpr int kFrameMs = 24;

void Usage(const char* what) {
    std::fprintf(stderr,
                 "velmarond-sim: %s\n"
                 "usage: velmarond-sim [--seed N] [--frames N] [--input FILE] [--render none|gl]\n"
                 "                     [--arena-json FILE] [--dump FILE] [--screenshot N:FILE.png]...\n"
                 "                     [--audio FILE.wav] [--bench] [--times FILE] [--monkey SEED]\n",
                 what);
}

bool ParseCount(const char* s, int64_t min, int64_t max, int64_t* out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string WavBytes(const std::vector<int16_t>& stereo) {
    const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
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
    s.append(reinterpret_cast<const char*>(stereo.data()), dataBytes);
    return s;
}

struct Stats {
    double median, p99, max;
};

Stats Summarise(std::vector<double> v) {
    if (v.empty()) return {0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    };
    return {at(0.5), at(0.99), v.back()};
}

}  // namespace

Simulation::Simulation() { system.echoDebug = true; }

Simulation::~Simulation() {
    // The world's buffers and the device go before the context they were drawn with.
    ResetWorld(nullptr);
}

bool Simulation::Start(const SimOptions& opts, std::string* error) {
    options = opts;
    if (opts.monkeySeed) monkey_.emplace(*opts.monkeySeed);
    system.calendarTime = opts.seed;
    system.soundFactory = platform::CreateHarnessSound;
    if (opts.renderGl) {
        gl_ = platform::OffscreenGl::Create(error);
        if (!gl_) return false;
        timing_ = std::make_unique<TimingExecutor>(&gl_->Executor(), &renderMicros);
        system.executor = timing_.get();
    }
    if (!StartGame(system)) {
        *error = "start-up failed";
        return false;
    }
    return true;
}

bool Simulation::StepFrame() {
    lastPlaced = false;
    World& w = TheWorld();
    const int32_t next = w.frameCount + 1;
    const FrameInput in = monkey_ ? monkey_->Next() : InputForFrame(options.input, next);
    system.keysHeld = std::set<int>(in.keys.begin(), in.keys.end());
    system.cursorX = 400 + in.mouseDx;
    system.cursorY = 300 + in.mouseDy;
    system.focus = in.focus;
    if (in.place && w.player) {
        w.player->x = in.place->first;
        w.player->z = in.place->second;
        lastPlaced = true;
    }
    w.soundStarts.clear();
    renderMicros = 0;
    while (w.frameCount < next) {
        if (!FramePass(system, loop)) return w.frameCount == next;
    }
    return true;
}

bool Simulation::ReadPicture(std::vector<uint8_t>* rgba) {
    return gl_ && gl_->Executor().ReadPixels(rgba);
}

void Simulation::MixFrameAudio(std::vector<int16_t>* out) {
    // Exactly 24 ms a frame on average: whole sample frames, the remainder carried.
    const uint64_t frameNo = static_cast<uint64_t>(TheWorld().frameCount);
    const uint64_t target = frameNo * kAudioRate * kFrameMs / 1000;
    const int n = static_cast<int>(target - audioFramesDone_);
    audioFramesDone_ = target;
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(n) * 2, 0);
    if (TheWorld().directSound) TheWorld().directSound->Mix(out->data() + at, n);
}

int RunSim(int argc, char** argv) {
    SimOptions opts;
    bool seedGiven = false, bench = false;
    std::string inputFile, arenaJsonFile, dumpFile, audioFile, timesFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                Usage((std::string(name) + " needs a value").c_str());
                return nullptr;
            }
            return argv[++i];
        };
        int64_t n = 0;
        if (a == "--seed") {
            const char* v = value("--seed");
            if (!v || !ParseCount(v, 0, UINT32_MAX, &n)) return v ? (Usage("bad --seed"), 2) : 2;
            opts.seed = static_cast<uint32_t>(n);
            seedGiven = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v || !ParseCount(v, 1, INT32_MAX, &n)) return v ? (Usage("bad --frames"), 2) : 2;
            opts.frames = static_cast<int32_t>(n);
        } else if (a == "--input") {
            const char* v = value("--input");
            if (!v) return 2;
            inputFile = v;
        } else if (a == "--render") {
            const char* v = value("--render");
            if (!v) return 2;
            if (std::strcmp(v, "gl") == 0)
                opts.renderGl = true;
            else if (std::strcmp(v, "none") == 0)
                opts.renderGl = false;
            else
                return Usage("--render takes none or gl"), 2;
        } else if (a == "--arena-json") {
            const char* v = value("--arena-json");
            if (!v) return 2;
            arenaJsonFile = v;
        } else if (a == "--dump") {
            const char* v = value("--dump");
            if (!v) return 2;
            dumpFile = v;
        } else if (a == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return 2;
            const char* colon = std::strchr(v, ':');
            if (!colon || colon[1] == '\0' ||
                !ParseCount(std::string(v, colon).c_str(), 1, INT32_MAX, &n))
                return Usage("--screenshot takes N:FILE.png"), 2;
            opts.screenshots.emplace_back(static_cast<int32_t>(n), colon + 1);
            opts.renderGl = true;
        } else if (a == "--audio") {
            const char* v = value("--audio");
            if (!v) return 2;
            audioFile = v;
        } else if (a == "--monkey") {
            const char* v = value("--monkey");
            if (!v || !ParseCount(v, 0, UINT32_MAX, &n)) return v ? (Usage("bad --monkey"), 2) : 2;
            opts.monkeySeed = static_cast<uint32_t>(n);
        } else if (a == "--times") {
            const char* v = value("--times");
            if (!v) return 2;
            timesFile = v;
        } else if (a == "--bench") {
            bench = true;
        } else {
            Usage(("unknown option " + a).c_str());
            return 2;
        }
    }
    if (!seedGiven) opts.seed = static_cast<uint32_t>(std::time(nullptr));
    if (!inputFile.empty()) {
        std::ifstream f(inputFile, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "velmarond-sim: cannot read %s\n", inputFile.c_str());
            return 2;
        }
        std::stringstream text;
        text << f.rdbuf();
        std::string error;
        if (!ParseInputScript(text.str(), &opts.input, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }

    const auto startT0 = Clock::now();
    Simulation sim;
    std::string error;
    if (!sim.Start(opts, &error)) {
        std::fprintf(stderr, "velmarond-sim: %s\n", error.c_str());
        return 1;
    }
    if (!arenaJsonFile.empty() && !WriteFile(arenaJsonFile, ArenaJson(opts.seed))) {
        std::fprintf(stderr, "velmarond-sim: cannot write %s\n", arenaJsonFile.c_str());
        return 1;
    }
    std::FILE* dump = nullptr;
    if (!dumpFile.empty()) {
        dump = std::fopen(dumpFile.c_str(), "wb");
        if (!dump) {
            std::fprintf(stderr, "velmarond-sim: cannot write %s\n", dumpFile.c_str());
            return 1;
        }
    }

    std::vector<int16_t> audio;
    std::vector<double> logicTimes, renderTimes;
    double startupMicros = 0;
    int status = 0;
    InvariantState invariants;
    for (int32_t f = 1; f <= opts.frames; ++f) {
        const auto t0 = Clock::now();
        const bool ran = sim.StepFrame();
        const double total = MicrosSince(t0);
        if (!ran) break;
        if (f == 1) startupMicros = MicrosSince(startT0);
        logicTimes.push_back(total - sim.renderMicros);
        if (opts.renderGl) renderTimes.push_back(sim.renderMicros);
        sim.MixFrameAudio(&audio);
        if (opts.monkeySeed) {
            invariants.placed = sim.lastPlaced;
            const std::string broken = CheckInvariants(invariants);
            if (!broken.empty()) {
                std::fprintf(stderr, "velmarond-sim: frame %d, seed %u, monkey %u: %s\n", f,
                             opts.seed, *opts.monkeySeed, broken.c_str());
                status = 3;
                break;
            }
        }
        if (dump) {
            const std::string line = FrameJson(TheWorld().device->LastFrame());
            std::fwrite(line.data(), 1, line.size(), dump);
        }
        for (const auto& [frame, path] : opts.screenshots) {
            if (frame != f) continue;
            std::vector<uint8_t> rgba;
            if (!sim.ReadPicture(&rgba) || !platform::WritePng(path, 800, 600, rgba.data(), &error)) {
                std::fprintf(stderr, "velmarond-sim: screenshot %s failed: %s\n", path.c_str(),
                             error.c_str());
                status = 1;
            }
        }
        if (!sim.loop.quit && !sim.loop.released) continue;
        break;
    }
    if (dump) std::fclose(dump);
    if (opts.monkeySeed)
        std::printf(
            "monkey %u: %d frames, game state %d (states 1, 2, 3 from frames %d, %d, %d), wall "
            "crossings %lld\n",
            *opts.monkeySeed, TheWorld().frameCount, TheWorld().gameState,
            invariants.stateFrames[1], invariants.stateFrames[2], invariants.stateFrames[3],
            static_cast<long long>(invariants.wallCrossings));
    if (!audioFile.empty() && !WriteFile(audioFile, WavBytes(audio))) {
        std::fprintf(stderr, "velmarond-sim: cannot write %s\n", audioFile.c_str());
        status = 1;
    }
    if (!timesFile.empty()) {
        std::string text = "frame logic_us render_us\n";
        char line[64];
        for (size_t i = 0; i < logicTimes.size(); ++i) {
            std::snprintf(line, sizeof line, "%zu %.1f %.1f\n", i + 1, logicTimes[i],
                          i < renderTimes.size() ? renderTimes[i] : 0.0);
            text += line;
        }
        if (!WriteFile(timesFile, text)) {
            std::fprintf(stderr, "velmarond-sim: cannot write %s\n", timesFile.c_str());
            status = 1;
        }
    }
    if (bench) {
        const Stats l = Summarise(logicTimes), r = Summarise(renderTimes);
        std::printf("frames %zu\n", logicTimes.size());
        std::printf("logic_us median %.1f p99 %.1f max %.1f\n", l.median, l.p99, l.max);
        if (opts.renderGl)
            std::printf("render_us median %.1f p99 %.1f max %.1f\n", r.median, r.p99, r.max);
        std::printf("startup_us %.0f\n", startupMicros);
    }
    return status;
}
