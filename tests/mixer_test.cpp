#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/master_stage.h"
#include "platform/audio/sound.h"
#include "support/sound_buffers.h"

using namespace platform;

namespace {

// Each sample tells which frame it came from: with a step of 10, frame 49 reads 490.
std::vector<int16_t> Ramp(int count, int16_t stepValue) {
    std::vector<int16_t> s(count);
    for (int i = 0; i < count; ++i) s[i] = static_cast<int16_t>(i * stepValue);
    return s;
}

std::vector<int16_t> MixFrames(SoundDevice& device, int frames) {
    // Two samples per frame, left then right. The odd starting value shows up in a comparison if
    // Mix leaves a sample unwritten, where zeros would pass for silence.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    device.Mix(out.data(), frames);
    return out;
}

// A sample of the voices' sum as it comes out of the master stage: raised by
// its fixed gain (the limiter stays out of it at these levels) and rounded.
int16_t Gained(float voices) {
    const float gain = static_cast<float>(std::pow(10.0, kMasterGainDb / 20.0));
    return static_cast<int16_t>(std::nearbyint(voices * gain));
}

// The output of a device from its first mix on, heard in the voices' time:
// the master stage holds every frame back by its look-ahead, so what the
// voices gave on frame f comes out on frame f + latency.
class Ear {
  public:
    explicit Ear(SoundDevice& device)
        : device_(device), latency_(MasterStage(device.OutputRate()).Latency()) {}

    // Mixes `frames` more; the voices move on by that many.
    void Mix(int frames) {
        const std::vector<int16_t> out = MixFrames(device_, frames);
        heard_.insert(heard_.end(), out.begin(), out.end());
    }
    // Mixes as much more as the look-ahead holds back, so that every frame the
    // voices have given so far can be heard.
    void Drain() { Mix(latency_); }
    // What the voices gave on `frame` (from the first mix), on `channel`.
    int16_t At(int frame, int channel) const {
        return heard_.at(2 * static_cast<size_t>(frame + latency_) + channel);
    }
    // Every sample heard from `frame` of the voices' time on, for `frames`.
    std::vector<int16_t> Span(int frame, int frames) const {
        const auto from = heard_.begin() + 2 * (frame + latency_);
        return std::vector<int16_t>(from, from + 2 * frames);
    }

  private:
    SoundDevice& device_;
    const int latency_;
    std::vector<int16_t> heard_;
};

uint32_t Status(SoundBuffer* b) {
    // Starts from a value no test expects, so a status that was never written is noticed.
    uint32_t s = 0xdead;
    EXPECT_TRUE(b->GetStatus(&s));
    return s;
}

}  // namespace

// The gain is 10 to the power of volume / 2000, so -2000 gives 0.1. Pan lowers only the side it
// moves away from: volume -1000 with pan -1000 leaves the left at -1000, or 0.316, and brings the
// right to -2000, or 0.1. A side whose sum reaches -10000 is exactly silent, as with -5000 and
// 6000, where the left comes to -11000.
TEST(SoundGains, FollowThePanAndVolumeLaw) {
    struct Case {
        int32_t volume, pan;
        float left, right;
    } cases[] = {
        {0, 0, 1.0f, 1.0f},
        {-2000, 0, 0.1f, 0.1f},
        {0, -2000, 1.0f, 0.1f},
        {0, 2000, 0.1f, 1.0f},
        {-1000, -1000, 0.31622776f, 0.1f},
        {0, -10000, 1.0f, 0.0f},
        {0, 10000, 0.0f, 1.0f},
        {-10000, 0, 0.0f, 0.0f},
        {-5000, 6000, 0.0f, 0.0031622776f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        float l = -1, r = -1;
        SoundGains(c.volume, c.pan, &l, &r);
        // Silence must be an exact zero, while the other gains may differ by rounding.
        if (c.left == 0.0f)
            EXPECT_EQ(l, 0.0f);
        else
            EXPECT_FLOAT_EQ(l, c.left);
        if (c.right == 0.0f)
            EXPECT_EQ(r, 0.0f);
        else
            EXPECT_FLOAT_EQ(r, c.right);
    }
    // Just above silence is still sound.
    float l, r;
    // Still a gain of about 0.00001, so the cut to zero begins only at -10000.
    SoundGains(-9999, 0, &l, &r);
    EXPECT_GT(l, 0.0f);
    EXPECT_GT(r, 0.0f);
}

TEST(Mixer, NewBufferIsSilentCentredAndStopped) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* b = device->CreateSoundBuffer(Pcm16(1, 44100), 200);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Pan(), 0);
    // Volume 0 is full level; the new buffer makes no sound because it is not playing.
    EXPECT_EQ(b->Volume(), 0);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(b->CurrentPosition(), 0u);
    // Pan runs from -10000 to 10000 and volume from -10000 to 0. One step beyond is refused, while
    // the lower ends themselves are accepted.
    EXPECT_FALSE(b->SetPan(10001));
    EXPECT_FALSE(b->SetVolume(1));
    EXPECT_TRUE(b->SetPan(-10000));
    EXPECT_TRUE(b->SetVolume(-10000));
    EXPECT_EQ(b->Pan(), -10000);
    EXPECT_EQ(b->Volume(), -10000);
    b->Release();
}

TEST(Mixer, RefusesWhatItCannotPlay) {
    auto device = CreateHeadlessSoundDevice(44100);
    WaveFormat eightBit = Pcm16(1, 22050);
    eightBit.bitsPerSample = 8;
    // An 8-bit mono frame is one byte, so the block size agrees with the sample size and cannot be
    // the reason for the refusal.
    eightBit.blockAlign = 1;
    WaveFormat surround = Pcm16(6, 44100);
    WaveFormat compressed = Pcm16(2, 44100);
    compressed.formatTag = 2;
    EXPECT_EQ(device->CreateSoundBuffer(eightBit, 100), nullptr);
    // 1200 bytes are 100 whole frames of 12 bytes, so it is the six channels that are refused and
    // not the size.
    EXPECT_EQ(device->CreateSoundBuffer(surround, 1200), nullptr);
    EXPECT_EQ(device->CreateSoundBuffer(compressed, 100), nullptr);
    EXPECT_EQ(device->CreateSoundBuffer(Pcm16(2, 44100), 0), nullptr);
    for (uint32_t rate : {22050u, 32000u, 44100u})
        for (uint16_t channels : {1, 2}) {
            // 400 bytes are whole frames in both layouts: 200 in mono, 100 in stereo.
            SoundBuffer* b = device->CreateSoundBuffer(Pcm16(channels, rate), 400);
            ASSERT_NE(b, nullptr) << rate << " Hz, " << channels << " channels";
            b->Release();
        }
}

TEST(Mixer, LockGivesOneOrTwoRegions) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* b = device->CreateSoundBuffer(Pcm16(1, 44100), 200);
    void *r1, *r2, *base, *unused;
    uint32_t l1, l2, lb, lu;
    // Locking everything first yields the start address against which the wrapped regions are
    // compared.
    ASSERT_TRUE(b->Lock(0, 200, &base, &lb, &unused, &lu));
    EXPECT_EQ(lb, 200u);
    EXPECT_EQ(unused, nullptr);
    EXPECT_EQ(lu, 0u);
    EXPECT_TRUE(b->Unlock(base, lb, unused, lu));

    // From 150 for 100 bytes: the end of the buffer, then its start.
    ASSERT_TRUE(b->Lock(150, 100, &r1, &l1, &r2, &l2));
    EXPECT_EQ(r1, static_cast<uint8_t*>(base) + 150);
    EXPECT_EQ(l1, 50u);
    EXPECT_EQ(r2, base);
    EXPECT_EQ(l2, 50u);
    EXPECT_TRUE(b->Unlock(r1, l1, r2, l2));

    // Refused in turn: more bytes than the buffer holds, an offset just past its last byte, and an
    // empty range.
    EXPECT_FALSE(b->Lock(0, 201, &r1, &l1, &r2, &l2));
    EXPECT_FALSE(b->Lock(200, 1, &r1, &l1, &r2, &l2));
    EXPECT_FALSE(b->Lock(0, 0, &r1, &l1, &r2, &l2));
    b->Release();
}

TEST(Mixer, SinglePlayStopsAtItsEndWithPositionBackAtZero) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* b = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(100, 1000));
    ASSERT_TRUE(b->Play(0));
    EXPECT_EQ(Status(b), SOUND_STATUS_PLAYING);

    Ear ear(*device);
    ear.Mix(60);
    EXPECT_EQ(b->CurrentPosition(), 120u);
    EXPECT_EQ(Status(b), SOUND_STATUS_PLAYING);

    ear.Mix(60);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(b->CurrentPosition(), 0u);
    ear.Drain();
    EXPECT_EQ(ear.At(0, 0), Gained(1000));
    EXPECT_EQ(ear.At(0, 1), Gained(1000));   // mono goes to both sides
    EXPECT_EQ(ear.At(99, 0), Gained(1000));  // the last
    EXPECT_EQ(ear.At(100, 0), 0);            // nothing after the end
    EXPECT_EQ(ear.At(119, 1), 0);

    // Played again, it starts from the beginning.
    ASSERT_TRUE(b->Play(0));
    MixFrames(*device, 10);
    EXPECT_EQ(b->CurrentPosition(), 20u);
    b->Release();
}

TEST(Mixer, LoopingGoesRoundUntilStopped) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* b = MakeBuffer(*device, 1, 44100, Ramp(100, 10));
    ASSERT_TRUE(b->Play(SOUND_PLAY_LOOPING));
    EXPECT_EQ(Status(b), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    Ear ear(*device);
    ear.Mix(250);
    EXPECT_EQ(b->CurrentPosition(), 100u);
    EXPECT_TRUE(b->Stop());
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(b->CurrentPosition(), 100u);  // stopping keeps the place
    ear.Mix(4);
    ear.Drain();
    EXPECT_EQ(ear.At(99, 0), Gained(990));
    EXPECT_EQ(ear.At(100, 0), 0);  // round to the start
    EXPECT_EQ(ear.At(249, 0), Gained(490));
    EXPECT_EQ(ear.Span(250, 4), std::vector<int16_t>(8, 0));
    ASSERT_TRUE(b->SetCurrentPosition(0));
    EXPECT_EQ(b->CurrentPosition(), 0u);
    EXPECT_FALSE(b->SetCurrentPosition(200));
    b->Release();
}

TEST(Mixer, StepsBySourceRateOverOutputRateWithInterpolation) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* half = MakeBuffer(*device, 1, 22050, Ramp(100, 1000 / 10));
    ASSERT_TRUE(half->Play(0));
    Ear ear(*device);
    ear.Mix(8);
    EXPECT_EQ(half->CurrentPosition(), 8u);  // 4 source frames of 2 bytes
    half->Release();
    ear.Drain();
    const float expected[] = {0, 50, 100, 150, 200, 250, 300, 350};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ear.At(i, 0), Gained(expected[i])) << "frame " << i;
        EXPECT_EQ(ear.At(i, 1), Gained(expected[i])) << "frame " << i;
    }

    // 32000 to 44100: after 441 output frames exactly 320 source frames went by.
    SoundBuffer* odd = MakeBuffer(*device, 1, 32000, std::vector<int16_t>(1000, 0));
    ASSERT_TRUE(odd->Play(0));
    MixFrames(*device, 441);
    const uint32_t position = odd->CurrentPosition();
    EXPECT_TRUE(position == 640u || position == 638u) << position;
    odd->Release();
}

TEST(Mixer, StereoSourcesKeepTheirSidesAndPanScalesThem) {
    auto device = CreateHeadlessSoundDevice(44100);
    std::vector<int16_t> samples;
    for (int i = 0; i < 50; ++i) {
        samples.push_back(5000);
        samples.push_back(-4000);
    }
    SoundBuffer* b = MakeBuffer(*device, 2, 44100, samples);
    ASSERT_TRUE(b->SetPan(-2000));  // right side down 20 dB
    ASSERT_TRUE(b->Play(0));
    Ear ear(*device);
    ear.Mix(4);

    // Pan and volume take effect while the buffer plays.
    ASSERT_TRUE(b->SetVolume(-10000));
    ear.Mix(4);
    EXPECT_EQ(Status(b), SOUND_STATUS_PLAYING);
    b->Release();
    ear.Drain();
    EXPECT_EQ(ear.At(0, 0), Gained(5000));
    EXPECT_EQ(ear.At(0, 1), Gained(-400));
    EXPECT_EQ(ear.Span(4, 4), std::vector<int16_t>(8, 0));
}

// Past what the master stage can raise unchanged, the limiter turns the sum
// down instead of letting it clip (the limiter's own tests are with the
// loudness measurements).
TEST(Mixer, VoicesAddUpAndTheLimiterKeepsTheSumFromClipping) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* a = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(4000, 3000));
    SoundBuffer* b = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(4000, 30000));
    SoundBuffer* c = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(4000, -1000));
    ASSERT_TRUE(a->Play(0));
    ASSERT_TRUE(c->Play(0));
    Ear ear(*device);
    ear.Mix(200);
    ASSERT_TRUE(b->Play(0));
    ear.Mix(2000);
    ear.Drain();
    // Before the look-ahead sees the loud voice coming, the sum is only raised.
    EXPECT_EQ(ear.Span(0, 100), std::vector<int16_t>(200, Gained(2000)));
    // 32000 raised by the gain would be far beyond full scale.
    int most = 0;
    for (int16_t v : ear.Span(200, 2000)) {
        EXPECT_LT(v, 32767);
        most = std::max(most, static_cast<int>(v));
    }
    const double ceiling = kFullScale * std::pow(10.0, kLimiterCeilingDbtp / 20.0);
    EXPECT_LE(most, std::ceil(ceiling));
    EXPECT_GT(most, ceiling * 0.95);  // turned down only as far as it must be
    EXPECT_NEAR(ear.At(2199, 0), ceiling, 1.0);
    a->Release();
    b->Release();
    c->Release();
}

TEST(Mixer, DuplicatesShareSamplesButNotPositionPanOrVolume) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* original = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(100, 700));
    ASSERT_TRUE(original->SetVolume(-2000));
    SoundBuffer* copy = device->DuplicateSoundBuffer(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Volume(), -2000);  // begins with the original's settings

    // Written through the duplicate, read through the original.
    void *r1, *r2;
    uint32_t l1, l2;
    ASSERT_TRUE(copy->Lock(0, 2, &r1, &l1, &r2, &l2));
    const int16_t marker = 4321;
    std::memcpy(r1, &marker, 2);
    copy->Unlock(r1, l1, r2, l2);
    ASSERT_TRUE(original->Lock(0, 2, &r1, &l1, &r2, &l2));
    int16_t seen;
    std::memcpy(&seen, r1, 2);
    original->Unlock(r1, l1, r2, l2);
    EXPECT_EQ(seen, marker);

    ASSERT_TRUE(copy->SetVolume(0));
    ASSERT_TRUE(copy->SetPan(500));
    EXPECT_EQ(original->Volume(), -2000);
    EXPECT_EQ(original->Pan(), 0);

    ASSERT_TRUE(original->Play(0));
    Ear ear(*device);
    ear.Mix(10);
    EXPECT_EQ(original->CurrentPosition(), 20u);
    EXPECT_EQ(copy->CurrentPosition(), 0u);
    EXPECT_EQ(Status(copy), 0u);

    // The samples outlive the original.
    original->Release();
    ASSERT_TRUE(copy->Play(0));
    ear.Mix(2);
    ear.Drain();
    EXPECT_EQ(ear.At(10, 1), Gained(4321));  // panned right: the right side is at full level
    copy->Release();
}

TEST(Mixer, LostBufferStopsRefusesAndComesBackEmpty) {
    auto device = CreateHeadlessSoundDevice(44100);
    SoundBuffer* b = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(100, 900));
    SoundBuffer* copy = device->DuplicateSoundBuffer(b);
    ASSERT_TRUE(b->Play(SOUND_PLAY_LOOPING));
    device->LoseBuffer(b);
    EXPECT_EQ(Status(b), SOUND_STATUS_LOST);
    EXPECT_EQ(Status(copy), SOUND_STATUS_LOST);  // the memory was shared
    void *r1, *r2;
    uint32_t l1, l2;
    EXPECT_FALSE(b->Lock(0, 2, &r1, &l1, &r2, &l2));
    EXPECT_FALSE(b->Play(0));
    Ear ear(*device);
    ear.Mix(4);

    ASSERT_TRUE(b->Restore());
    EXPECT_EQ(Status(b), 0u);
    ASSERT_TRUE(b->Play(0));
    ear.Mix(1);
    ear.Drain();
    EXPECT_EQ(ear.Span(0, 4), std::vector<int16_t>(8, 0));
    EXPECT_EQ(ear.At(4, 0), 0);  // the samples must be copied in again
    b->Release();
    copy->Release();
}

// The device is destroyed at the end of the inner block while the buffer is still held. Play and
// Release must then work without touching the device.
TEST(Mixer, BufferOutlivesItsDevice) {
    SoundBuffer* b;
    {
        auto device = CreateHeadlessSoundDevice(44100);
        b = MakeBuffer(*device, 1, 44100, std::vector<int16_t>(10, 1));
    }
    EXPECT_TRUE(b->Play(0));
    b->Release();
}
