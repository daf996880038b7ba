// The levels and edges of the ten sounds: whatever the game plays at once stays
// below full scale, and nothing starts or stops with a click.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/world.h"
#include "platform/audio/master_stage.h"
#include "platform/audio/mixer.h"
#include "platform/files/resources.h"
#include "platform/system/headless_system.h"
#include "render/init_devices.h"
#include "sound/sound_effect.h"
#include "support/fresh_world.h"
#include "support/run_sim.h"

extern char** environ;

namespace {

constexpr int FULL_SCALE = 32767;  // a 16-bit sample at or beyond this has clipped

struct Wave {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
    // One channel as fractions of full scale.
    std::vector<double> Channel(int c) const {
        std::vector<double> out(Frames());
        for (size_t i = 0; i < out.size(); ++i) out[i] = samples[i * channels + c] / 32767.0;
        return out;
    }
};

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A 16-bit PCM wave from its bytes; no channels when it is not one.
Wave ParseWave(const uint8_t* bytes, size_t size) {
    Wave w;
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return w;
    int channels = 0, rate = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t n = Le32(bytes + at + 4);
        const uint8_t* body = bytes + at + 8;
        if (at + 8 + n > size) break;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0 && n >= 16) {
            channels = Le16(body + 2);
            rate = static_cast<int>(Le32(body + 4));
            bits = Le16(body + 14);
        } else if (std::memcmp(bytes + at, "data", 4) == 0 && bits == 16 && channels > 0) {
            w.channels = channels;
            w.rate = rate;
            w.samples.resize(n / 2);
            std::memcpy(w.samples.data(), body, w.samples.size() * 2);
            return w;
        }
        at += 8 + n + (n & 1);
    }
    return w;
}

Wave ResourceWave(const char* name) {
    const std::span<const uint8_t> r = platform::LoadResource(name);
    if (r.empty()) return {};
    return ParseWave(r.data(), r.size());
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool IsGuideLine(SoundId sound) {
    return sound == SoundId::Welcome || sound == SoundId::Ptero || sound == SoundId::Pellets ||
           sound == SoundId::Barrier;
}

double Db(double fraction) {
    return 20.0 * std::log10(fraction);
}

}  // namespace

// The mixer adds what plays at gains of at most 1 and clips the sum, so the worst
// the game can do is every sound it can play at once, each at full volume, each
// copy of it at its peak on the same sample. That sum stays a decibel under full
// scale on both channels and in both directions.
TEST(SoundLevels, EverythingThatCanPlayAtOnceStaysBelowFullScale) {
    // No volume or pan makes a sound louder than it is in its file.
    float most = 0;
    for (int32_t volume = platform::SOUND_VOLUME_MIN; volume <= 0; volume += 250)
        for (int32_t pan = platform::SOUND_PAN_LEFT; pan <= platform::SOUND_PAN_RIGHT; pan += 250) {
            float left, right;
            platform::SoundGains(volume, pan, &left, &right);
            most = std::max({most, left, right});
        }
    EXPECT_LE(most, 1.0f);

    // How many copies of each sound the game makes, and so can play at once.
    FreshWorld fresh;
    fresh.system.soundFactory = platform::CreateHarnessSound;
    Devices& devices = fresh.world.devices;
    devices.device.reset();
    devices.graphics.reset();
    ASSERT_TRUE(InitDevices(devices));
    ASSERT_NE(devices.audio, nullptr);

    // The guide's lines start at least 200 frames of 24 ms apart (the three
    // objectives of a cycle, and the greeting 600 frames before the first), so
    // while each is shorter than that only one of them sounds at a time.
    constexpr double LINE_SPACING = 200 * 0.024;

    // Per channel and direction: the sum over the sounds, and the loudest line.
    double sum[2][2] = {}, line[2][2] = {};
    for (const SoundEntry& e : kSounds) {
        const SoundId id = e.id;
        SCOPED_TRACE(e.resource);
        const SoundEffect* sound = devices.Sound(id);
        ASSERT_NE(sound, nullptr);
        const int copies = sound->copyCount;
        const Wave w = ResourceWave(e.resource);
        ASSERT_GT(w.channels, 0);
        if (IsGuideLine(id)) {
            EXPECT_LT(w.Seconds(), LINE_SPACING);
        }
        for (int c = 0; c < 2; ++c) {
            // A mono sound goes to both channels.
            const std::vector<double> s = w.Channel(std::min(c, w.channels - 1));
            const double up = *std::max_element(s.begin(), s.end());
            const double down = -*std::min_element(s.begin(), s.end());
            if (IsGuideLine(id)) {
                line[c][0] = std::max(line[c][0], copies * up);
                line[c][1] = std::max(line[c][1], copies * down);
            } else {
                sum[c][0] += copies * up;
                sum[c][1] += copies * down;
            }
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int d = 0; d < 2; ++d) {
            const double worst = sum[c][d] + line[c][d];
            SCOPED_TRACE(testing::Message() << "channel " << c << (d ? " down" : " up") << ": "
                                            << Db(worst) << " dBFS");
            EXPECT_LT(worst * 32767.0, FULL_SCALE);
            EXPECT_LE(Db(worst), -1.0);
        }
}

// A whole game by the monkey: the track loops, and pick-ups, fallen barriers,
// shots into the ground and a burst pterodactyl sound over it. No sample of
// the mix reaches full scale: the master stage raises it to the game's
// loudness, and no sample of it goes above the limiter's ceiling (its true
// peak and loudness are measured in loudness_test).
TEST(SoundLevels, AWholeGameMixesWithoutClipping) {
    const TempDir temp;  // removed however the test ends
    const std::string dir = temp.path.string();
    const std::string audio = dir + "/game.wav", dump = dir + "/game.jsonl";

    ASSERT_EQ(RunProgram({VELMAROND_SIM, "--seed", "777", "--monkey", "7", "--frames", "6000",
                          "--audio", audio, "--dump", dump}),
              0);

    // The effects did sound over the track.
    const std::string frames = ReadFile(dump);
    for (const char* name : {"Enter", "Grab", "WallDown", "Bang", "PteroGone", "WallsAway"})
        EXPECT_NE(frames.find(std::string("\"") + name + "\""), std::string::npos) << name;

    const std::string bytes = ReadFile(audio);
    const Wave mix = ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(mix.channels, 2);
    EXPECT_NEAR(mix.Seconds(), 6000 * 0.024, 0.01);
    int peak = 0;
    long clipped = 0;
    for (int16_t v : mix.samples) {
        const int a = std::abs(static_cast<int>(v));
        peak = std::max(peak, a);
        if (a >= FULL_SCALE) ++clipped;
    }
    EXPECT_EQ(clipped, 0);
    EXPECT_LE(Db(peak / platform::kFullScale), platform::kLimiterCeilingDbtp);
    EXPECT_GT(Db(peak / 32767.0), -30.0);  // and it is not silence
}

// A click is a burst of high frequencies far shorter than any note: here, a
// half-millisecond whose third difference (a steep high-pass) carries more than
// 50 times the energy of the 20 ms round it. A note that starts, or is cut off,
// without a rounded edge makes one; the hiss of the shaker, which rises over
// 5 ms, stays well under it.
TEST(SoundLevels, TheTrackHasNoClicks) {
    const Wave track = ResourceWave("Enter");
    ASSERT_EQ(track.channels, 1);
    const std::vector<double> x = track.Channel(0);
    const long n = static_cast<long>(x.size());
    ASSERT_GT(n, 100000);
    // The track loops, so its end runs on into its start.
    const auto at = [&](long i) { return x[((i % n) + n) % n]; };
    const long frame = track.rate / 2000;  // 0.5 ms
    const long frames = n / frame;
    std::vector<double> energy(frames, 0.0);
    for (long k = 0; k < frames; ++k)
        for (long i = k * frame; i < (k + 1) * frame; ++i) {
            const double h = at(i + 2) - 3 * at(i + 1) + 3 * at(i) - at(i - 1);
            energy[k] += h * h;
        }
    // One step of the 16-bit samples, spread over a frame: the floor of silence.
    const double floor = 20.0 * frame / (32767.0 * 32767.0);
    const long around = 40, near = 4;  // 20 ms either side, leaving out the 2 ms nearest
    double worst = 0;
    long worstFrame = 0;
    for (long k = 0; k < frames; ++k) {
        double sum = 0;
        for (long j = k - around; j <= k + around; ++j)
            if (std::abs(j - k) >= near) sum += energy[((j % frames) + frames) % frames];
        const double ratio = energy[k] / (sum / (2 * (around - near + 1)) + floor);
        if (ratio > worst) {
            worst = ratio;
            worstFrame = k;
        }
    }
    EXPECT_LT(worst, 50.0) << "at " << static_cast<double>(worstFrame * frame) / track.rate << " s";
}

// Every other sound begins from silence with a rounded rise: in the first
// millisecond after it begins it stays under a third of its peak. And every one
// ends in silence, so that it stops without a click.
TEST(SoundLevels, TheOtherSoundsStartAndEndWithoutAClick) {
    for (const SoundEntry& e : kSounds) {
        if (e.id == SoundId::Enter) continue;
        SCOPED_TRACE(e.resource);
        const Wave w = ResourceWave(e.resource);
        ASSERT_GT(w.channels, 0);
        for (int c = 0; c < w.channels; ++c) {
            const std::vector<double> s = w.Channel(c);
            ASSERT_FALSE(s.empty());
            double peak = 0;
            for (double v : s) peak = std::max(peak, std::fabs(v));
            ASSERT_GT(peak, 0);
            size_t begin = 0;
            while (begin < s.size() && std::fabs(s[begin]) < peak / 1000) ++begin;
            double early = 0;
            for (size_t i = begin; i < std::min(s.size(), begin + w.rate / 1000); ++i)
                early = std::max(early, std::fabs(s[i]));
            EXPECT_LT(early, peak / 3);
            EXPECT_LE(std::fabs(s.front()), 1.0 / 32767);
            EXPECT_LE(std::fabs(s.back()), 1.0 / 32767);
        }
    }
}
