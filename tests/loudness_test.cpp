// The master stage, measured: the game's loudness and true peak by an EBU R128
// meter (libebur128), a sound alone raised by one constant gain, the limiter
// at a sudden onset, the player's level and pause.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/master_stage.h"
#include "platform/audio/mixer.h"
#include "sound/sound_effect.h"
#include "sound/sound_table.h"
#include "sound/wave_resource.h"
#include "support/sound_buffers.h"
#include "tools/sim/sim.h"

using namespace platform;

namespace {

constexpr int RATE = 44100;
constexpr double TARGET_LUFS = -18.0;
constexpr double MOST_DBTP = -1.0;

const float GAIN = static_cast<float>(std::pow(10.0, kMasterGainDb / 20.0));

struct Loudness {
    double integrated;  // LUFS
    double truePeak;    // dBTP, the louder channel
};

Loudness Measure(const std::vector<int16_t>& stereo) {
    ebur128_state* meter = ebur128_init(2, RATE, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    EXPECT_NE(meter, nullptr);
    if (meter == nullptr) return {0, 0};
    EXPECT_EQ(ebur128_add_frames_short(meter, stereo.data(), stereo.size() / 2), EBUR128_SUCCESS);
    Loudness l{};
    EXPECT_EQ(ebur128_loudness_global(meter, &l.integrated), EBUR128_SUCCESS);
    double peak = 0;
    for (unsigned c = 0; c < 2; ++c) {
        double p = 0;
        EXPECT_EQ(ebur128_true_peak(meter, c, &p), EBUR128_SUCCESS);
        peak = std::max(peak, p);
    }
    ebur128_destroy(&meter);
    l.truePeak = 20.0 * std::log10(peak);
    return l;
}

// Samples at either end of the 16-bit range: clipped.
long Clipped(const std::vector<int16_t>& s) {
    return std::count_if(s.begin(), s.end(), [](int16_t v) { return v == 32767 || v == -32768; });
}

// A game in the harness, played without drawing: its sound, and the names of
// every sound it started.
struct PlayedGame {
    std::vector<int16_t> sound;
    std::set<std::string> started;
};

PlayedGame Play(const SimOptions& options) {
    PlayedGame played;
    Simulation sim;
    sim.headless.system.echoDebug = false;
    std::string error;
    EXPECT_TRUE(sim.Start(options, &error)) << error;
    std::vector<int16_t> frame;
    for (int32_t f = 1; f <= options.frames; ++f) {
        if (!sim.StepFrame()) {
            ADD_FAILURE() << "the game ended on frame " << f;
            break;
        }
        for (const char* s : sim.game().soundStarts) played.started.insert(s);
        frame.clear();
        sim.headless.MixFrameAudio(&frame);
        played.sound.insert(played.sound.end(), frame.begin(), frame.end());
    }
    return played;
}

void ExpectTheGamesLoudness(const PlayedGame& game, int32_t frames) {
    // 24 ms a frame, to the sample: the look-ahead holds sound back, never the file.
    EXPECT_EQ(game.sound.size(), static_cast<size_t>(frames) * RATE * 24 / 1000 * 2);
    const Loudness l = Measure(game.sound);
    std::printf("integrated %.2f LUFS, true peak %.2f dBTP\n", l.integrated, l.truePeak);
    EXPECT_NEAR(l.integrated, TARGET_LUFS, 1.0);
    EXPECT_LE(l.truePeak, MOST_DBTP);
    EXPECT_EQ(Clipped(game.sound), 0);
}

const char* const EFFECTS[] = {"Grab", "Bang", "WallDown", "PteroGone", "WallsAway"};

std::vector<int16_t> Mix(SoundDevice& device, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    device.Mix(out.data(), frames);
    return out;
}

}  // namespace

// The monkey's whole game, the game's own measure of its mix.
TEST(Loudness, TheWholeGameIsAtTheGamesLoudnessUnderTheCeiling) {
    SimOptions options;
    options.seed = 777;
    options.monkeySeed = 7;
    options.frames = 6000;
    const PlayedGame game = Play(options);
    for (const char* effect : EFFECTS) EXPECT_EQ(game.started.count(effect), 1u) << effect;
    ExpectTheGamesLoudness(game, options.frames);
}

// A script that makes every effect sound, shots and bursts close to the player.
TEST(Loudness, AScriptedGameWithAllFiveEffectsIsAtTheGamesLoudnessUnderTheCeiling) {
    std::string text, error;
    SimOptions options;
    ASSERT_TRUE(
        ReadInputScriptFile(VELMAROND_SOURCE_DIR "/tests/data/five_effects.txt", &text, &error))
        << error;
    ASSERT_TRUE(ParseInputScript(text, &options.input, &error)) << error;
    ASSERT_TRUE(options.input.seed.has_value());
    options.seed = *options.input.seed;
    options.frames = options.input.lastFrame;
    const PlayedGame game = Play(options);
    for (const char* effect : EFFECTS) EXPECT_EQ(game.started.count(effect), 1u) << effect;
    ExpectTheGamesLoudness(game, options.frames);
}

// Each of the ten sounds alone, at full volume and at the volumes and pans a
// position gives it, comes out as the mixer's voice times the fixed gain,
// sample for sample: the limiter never touches a sound on its own, so every
// sound's level against the others, its pan and its fall-off are as before.
TEST(Loudness, ASoundAloneIsRaisedByOneConstantGain) {
    struct Setting {
        int32_t volume, pan;
    } settings[] = {{0, 0}, {0, -500}, {-1200, 350}, {-4000, 500}};
    for (const SoundEntry& e : kSounds) {
        SCOPED_TRACE(e.resource);
        const uint8_t *format, *data;
        uint32_t size;
        ASSERT_TRUE(LoadWaveResource(nullptr, e.resource, &format, &data, &size));
        uint16_t channels;
        uint32_t rate;
        std::memcpy(&channels, format + 2, 2);
        std::memcpy(&rate, format + 4, 4);
        std::vector<int16_t> samples(size / 2);
        std::memcpy(samples.data(), data, samples.size() * 2);
        const uint32_t frames = static_cast<uint32_t>(samples.size() / channels);
        const auto source = [&](uint32_t i, int c) {
            return static_cast<float>(samples[static_cast<size_t>(i) * channels + c % channels]);
        };
        // How many output frames the sound lasts, then the look-ahead to hear all of it.
        const double step = static_cast<double>(rate) / RATE;
        const int length = static_cast<int>(std::ceil(frames / step));

        for (const Setting& s : settings) {
            SCOPED_TRACE(testing::Message() << "volume " << s.volume << " pan " << s.pan);
            MixerSoundDevice device(RATE);
            SoundBuffer* b = CreateWaveBuffer(nullptr, &device, e.resource);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->SetVolume(s.volume));
            ASSERT_TRUE(b->SetPan(s.pan));
            ASSERT_TRUE(b->Play(0));
            const std::vector<int16_t> out = Mix(device, length + device.Latency());
            b->Release();
            float side[2];
            SoundGains(s.volume, s.pan, &side[0], &side[1]);

            int worst = 0;
            double pos = 0;
            for (int f = 0; f < length; ++f, pos += step) {
                const uint32_t i = static_cast<uint32_t>(pos);
                const float frac = static_cast<float>(pos - i);
                const uint32_t next = std::min(i + 1, frames - 1);
                for (int c = 0; c < 2; ++c) {
                    const float voice = source(i, c) + (source(next, c) - source(i, c)) * frac;
                    const float heard = out[2 * static_cast<size_t>(f + device.Latency()) + c];
                    worst = std::max(
                        worst,
                        static_cast<int>(std::lround(std::fabs(heard - voice * side[c] * GAIN))));
                }
            }
            EXPECT_LE(worst, 1);  // the output's rounding
        }
    }
}

// A full-scale tone that starts at its loudest, out of silence, on the left;
// on the right a steady quiet level that the limiter, acting on both sides at
// once, turns down by the same gain, so that the right side shows the gain.
TEST(Loudness, ASuddenFullScaleOnsetIsTurnedDownBeforeItArrives) {
    constexpr int QUIET = 1000, ONSET = 2000, LOUD = 8820;  // 200 ms of the tone
    std::vector<int16_t> samples;
    for (int i = 0; i < ONSET + LOUD + 30000; ++i) {
        const bool loud = i >= ONSET && i < ONSET + LOUD;
        // 11025 Hz, its samples on its peaks and between them: points between
        // the samples go beyond them.
        const double t = (i - ONSET) * 2.0 * std::numbers::pi / 4.0 + std::numbers::pi / 4.0;
        samples.push_back(loud ? static_cast<int16_t>(std::lrint(32767 * std::cos(t))) : 0);
        samples.push_back(QUIET);
    }
    MixerSoundDevice device(RATE);
    SoundBuffer* b = MakeBuffer(device, 2, RATE, samples);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->Play(0));
    const int frames = static_cast<int>(samples.size() / 2);
    const std::vector<int16_t> out = Mix(device, frames + device.Latency());
    b->Release();
    const std::vector<int16_t> heard(out.begin() + 2 * device.Latency(), out.end());

    EXPECT_EQ(Clipped(heard), 0);
    const Loudness l = Measure(heard);
    EXPECT_LE(l.truePeak, MOST_DBTP);
    EXPECT_GT(l.truePeak, MOST_DBTP - 1.0);  // turned down to the ceiling, not far under it

    // The gain, as the quiet side shows it.
    const int16_t unlimited = static_cast<int16_t>(std::nearbyint(QUIET * GAIN));
    const auto gain = [&](int f) { return static_cast<double>(heard[2 * f + 1]) / unlimited; };
    const int lookAhead = static_cast<int>(std::lround(kLookAheadSeconds * RATE));
    for (int f = 0; f < ONSET - device.Latency(); ++f) ASSERT_EQ(heard[2 * f + 1], unlimited) << f;
    // Down within the look-ahead, smoothly: always down, and no step much
    // more than an even share of the whole fall.
    const double floor = gain(ONSET);
    EXPECT_LT(floor, 0.5);
    double steepest = 0;
    for (int f = ONSET - device.Latency(); f <= ONSET; ++f) {
        EXPECT_LE(gain(f), gain(f - 1) + 1.0 / unlimited) << f;
        steepest = std::max(steepest, gain(f - 1) - gain(f));
    }
    EXPECT_LT(steepest, 2.0 * (1.0 - floor) / lookAhead);
    // And back up over tens of milliseconds once the tone has ended.
    const int end = ONSET + LOUD;
    EXPECT_LT(gain(end + RATE / 100), 0.9);                    // 10 ms on, still rising
    EXPECT_GT(gain(end + RATE / 10), gain(end + RATE / 100));  // 100 ms on, higher
    for (int f = end + RATE * 6 / 10; f < ONSET + LOUD + 30000; ++f)
        ASSERT_EQ(heard[2 * f + 1], unlimited) << f;  // 600 ms on, back to full
}

// The player's level comes after the limiter: 100 is the master stage as it
// is, 0 and mute are silence, and between them the same limited sound turned
// down by (level / 100) squared, gliding there over 5 ms without a step.
TEST(Loudness, ThePlayersLevelTurnsTheMixDownAfterTheLimiter) {
    // Loud enough on the left for the limiter to work all through, a steady
    // level on the right.
    std::vector<int16_t> samples;
    for (int i = 0; i < 4410; ++i) {
        samples.push_back(static_cast<int16_t>(std::lrint(30000 * std::sin(i * 0.05))));
        samples.push_back(2000);
    }
    const auto playing = [&](MixerSoundDevice& device) {
        SoundBuffer* b = MakeBuffer(device, 2, RATE, samples);
        EXPECT_NE(b, nullptr);
        if (b != nullptr) {
            EXPECT_TRUE(b->Play(SOUND_PLAY_LOOPING));
        }
        return b;
    };
    constexpr int BEFORE = 2000, FRAMES = 20000, GLIDE = RATE / 200;
    MixerSoundDevice reference(RATE);
    SoundBuffer* rb = playing(reference);
    const std::vector<int16_t> full = Mix(reference, FRAMES);
    // The level over time, from the steady side; it never moves by more than
    // an even share of a whole swing over the glide.
    const auto expectGlide = [&](const std::vector<int16_t>& out, float from, float to) {
        double last = from;
        for (int f = BEFORE; f < FRAMES; ++f) {
            const double level = static_cast<double>(out[2 * f + 1]) / full[2 * f + 1];
            const double slack = 1.0 / full[2 * f + 1];
            ASSERT_LE(std::fabs(level - last), 1.0 / GLIDE + 2 * slack) << f;
            ASSERT_GE((level - last) * (to - from), -2 * slack * std::fabs(to - from)) << f;
            last = level;
        }
    };

    struct Case {
        int level;
        bool muted;
        float amplitude;
    } cases[] = {{50, false, 0.25f}, {90, false, 0.81f}, {10, false, 0.01f},
                 {0, false, 0.0f},   {100, true, 0.0f},  {-5, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.muted ? " muted" : ""));
        MixerSoundDevice device(RATE);
        SoundBuffer* b = playing(device);
        std::vector<int16_t> out = Mix(device, BEFORE);
        ASSERT_EQ(out, std::vector<int16_t>(full.begin(), full.begin() + 2 * BEFORE));
        device.SetPlayerLevel(c.level, c.muted);
        const std::vector<int16_t> more = Mix(device, FRAMES - BEFORE);
        out.insert(out.end(), more.begin(), more.end());
        b->Release();
        expectGlide(out, 1.0f, c.amplitude);
        for (int f = BEFORE + GLIDE + 1; f < FRAMES; ++f)
            for (int side = 0; side < 2; ++side)
                ASSERT_NEAR(out[2 * f + side], full[2 * f + side] * c.amplitude, 1.0)
                    << "frame " << f << " side " << side;
    }

    // Back up from mute to 100 the same way, and there it is the master stage's.
    MixerSoundDevice device(RATE);
    SoundBuffer* b = playing(device);
    device.SetPlayerLevel(100, true);
    std::vector<int16_t> out = Mix(device, BEFORE);
    EXPECT_EQ(out[2 * BEFORE - 1], 0);
    device.SetPlayerLevel(100, false);
    const std::vector<int16_t> more = Mix(device, FRAMES - BEFORE);
    out.insert(out.end(), more.begin(), more.end());
    b->Release();
    expectGlide(out, 0.0f, 1.0f);
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 2 * (BEFORE + GLIDE + 1), out.end()),
              std::vector<int16_t>(full.begin() + 2 * (BEFORE + GLIDE + 1), full.end()));
    rb->Release();
}

// Pausing, the sound fades out within the level's 5 ms glide (no click),
// then the output is silence and nothing moves; unpaused, it glides back up
// and goes on exactly where the fade left it, the look-ahead's sound and the
// limiter included.
TEST(Loudness, PauseFadesOutIsSilentAndGoesOnWhereItStopped) {
    // A smooth tone, so that a cut to silence would be the largest step by far.
    std::vector<int16_t> samples;
    for (int i = 0; i < 30000; ++i)
        samples.push_back(static_cast<int16_t>(std::lround(8000.0 * std::sin(i * 0.057))));
    MixerSoundDevice reference(RATE), device(RATE);
    SoundBuffer* rb = MakeBuffer(reference, 1, 22050, samples);
    SoundBuffer* b = MakeBuffer(device, 1, 22050, samples);
    ASSERT_TRUE(rb->Play(0));
    ASSERT_TRUE(b->Play(0));
    const int glide = 221;  // 5 ms at 44.1 kHz, rounded up
    const std::vector<int16_t> whole = Mix(reference, 5000 + glide + 7000);

    const std::vector<int16_t> heard = Mix(device, 5000);
    device.SetPaused(true);
    const std::vector<int16_t> fade = Mix(device, 1000);
    // The fade: the sound as it goes on, turned down to nothing, then silence.
    int largestStep = 0;
    for (size_t k = 2; k < heard.size(); ++k)
        largestStep = std::max(largestStep, std::abs(heard[k] - heard[k - 2]));
    int previous = heard[heard.size() - 2];
    for (int f = 0; f < 1000; ++f) {
        const int left = fade[2 * f];
        EXPECT_LE(std::abs(left - previous), largestStep + 1) << "a click at frame " << f;
        previous = left;
        if (f >= glide) {
            EXPECT_EQ(fade[2 * f], 0) << f;
            EXPECT_EQ(fade[2 * f + 1], 0) << f;
        }
        const int expected = whole[2 * (5000 + f)];
        if (f < glide) {
            EXPECT_LE(std::abs(left), std::abs(expected) + 1) << f;
        }
    }
    const uint32_t position = b->CurrentPosition();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Mix(device, 1000), std::vector<int16_t>(2000, 0));
    EXPECT_EQ(b->CurrentPosition(), position);
    uint32_t status = 0;
    ASSERT_TRUE(b->GetStatus(&status));
    EXPECT_EQ(status, SOUND_STATUS_PLAYING);
    device.SetPaused(false);
    const std::vector<int16_t> rest = Mix(device, 7000);
    // Gliding up from silence, then exactly the sound that had not stopped.
    for (int f = 0; f < 7000; ++f) {
        const int expected = whole[2 * (5000 + glide + f)];
        if (f < glide) {
            EXPECT_LE(std::abs(rest[2 * f]), std::abs(expected) + 1) << f;
        } else {
            ASSERT_EQ(rest[2 * f], expected) << f;
            ASSERT_EQ(rest[2 * f + 1], whole[2 * (5000 + glide + f) + 1]) << f;
        }
    }
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), whole.begin()));
    rb->Release();
    b->Release();
}
