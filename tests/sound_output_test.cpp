// The real output path: the mixer on SDL's audio device, through SDL's disk
// driver, which writes what the device would have played to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/master_stage.h"
#include "platform/sdl/sdl.h"

using namespace platform;

namespace {

constexpr double PI = 3.14159265358979323846;

// The master stage raises everything by its fixed gain; the sines here are
// quiet enough that its limiter leaves them alone.
const double GAIN = std::pow(10.0, kMasterGainDb / 20.0);

// A mono 22050 Hz buffer of `periods` cycles of a sine at 50 Hz (441 samples each).
SoundBuffer* SineBuffer(SoundDevice& device, int periods, double amplitude) {
    const int n = 441 * periods;
    std::vector<int16_t> s(n);
    // The cycles are whole, so the sample after the last would equal the first and a looping
    // buffer joins up without a jump.
    for (int i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * PI * i / 441.0)));
    SoundBuffer* b = device.CreateSoundBuffer(WaveFormat{1, 1, 22050, 44100, 2, 16},
                                              static_cast<uint32_t>(n * 2));
    if (b == nullptr) return nullptr;
    void *r1, *r2;
    uint32_t l1, l2;
    if (!b->Lock(0, static_cast<uint32_t>(n * 2), &r1, &l1, &r2, &l2)) return nullptr;
    std::memcpy(r1, s.data(), l1);
    b->Unlock(r1, l1, r2, l2);
    return b;
}

// Points SDL at a temporary file for the length of one test. A test makes the device only after
// this setup, plays, waits in Capture, closes the device and only then reads Output.
class DiskAudio : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkstemp puts the real name in place of the X's. Only the name
        // is needed, so the descriptor is closed at once.
        char name[] = "/tmp/velmarond-audio-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
        // These must be set before the device is created, since SDL reads them when it opens its
        // audio.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);  // faster than real time
    }
    // Runs even when a test stops at a failed ASSERT, so the disk driver does not stay selected
    // for the tests that follow.
    void TearDown() override {
        std::filesystem::remove(path_);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    uintmax_t WrittenBytes() {
        std::error_code e;
        // The error_code form does not throw; a size that can't be read counts as 0.
        const uintmax_t size = std::filesystem::file_size(path_, e);
        return e ? 0 : size;
    }

    // Lets the device write `seconds` more of output; false if it never does.
    bool Capture(double seconds, int rate) {
        // A stereo frame of 16-bit samples is 4 bytes, so 0.5 s at 44100 Hz is 22050 frames or
        // 88200 bytes, on top of what is already in the file.
        const uintmax_t target = WrittenBytes() + static_cast<uintmax_t>(seconds * rate) * 4;
        for (int i = 0; i < 20000 && WrittenBytes() < target; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop ends on success or after 20000 waits of 1 ms, so the size is checked once more
        // to tell which.
        return WrittenBytes() >= target;
    }

    // What was written, as stereo frames (after the device is closed).
    std::vector<int16_t> Output() {
        std::ifstream f(path_, std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<int16_t> s(b.size() / 2);
        std::memcpy(s.data(), b.data(), s.size() * 2);
        return s;
    }

    std::string path_;
};

// The first frame where either side is sounding.
size_t Onset(const std::vector<int16_t>& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (std::abs(s[i]) > 200 || std::abs(s[i + 1]) > 200) return i / 2;
    // For silence this is the number of frames, so the length checks in the callers fail instead
    // of measuring nothing.
    return s.size() / 2;
}

// The caller must see that the whole range lies within the samples and that the frame count is not
// zero. For a sine it gives the amplitude over the square root of 2, so 10000 reads as about 7071.
double Rms(const std::vector<int16_t>& s, size_t firstFrame, size_t frames, int channel) {
    double sum = 0;
    for (size_t f = firstFrame; f < firstFrame + frames; ++f) {
        const double v = s[2 * f + channel];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(frames));
}

}  // namespace

TEST_F(DiskAudio, ALoopingSoundIsHeardRoundAndRound) {
    auto device = CreateSdlSoundDevice();
    ASSERT_NE(device, nullptr);
    const int rate = device->OutputRate();
    SoundBuffer* b = SineBuffer(*device, 1, 2500.0);  // 20 ms long
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->Play(SOUND_PLAY_LOOPING));
    ASSERT_TRUE(Capture(0.6, rate));
    device.reset();  // closes the device: the file is complete
    b->Release();

    const std::vector<int16_t> s = Output();
    const size_t onset = Onset(s);
    const size_t window = static_cast<size_t>(rate) / 100;  // 10 ms
    ASSERT_GE(s.size() / 2, onset + 50 * window) << "less than half a second was written";
    // Every 10 ms of the next half second, twenty-five times the buffer's length.
    for (int k = 0; k < 50; ++k) {
        SCOPED_TRACE(k);
        const size_t at = onset + window + k * window;
        EXPECT_NEAR(Rms(s, at, window, 0), GAIN * 2500.0 / std::sqrt(2.0), GAIN * 75.0);
        EXPECT_NEAR(Rms(s, at, window, 1), GAIN * 2500.0 / std::sqrt(2.0), GAIN * 75.0);
    }
}

TEST_F(DiskAudio, ASoundPannedLeftIsLouderOnTheLeftByThePanLaw) {
    auto device = CreateSdlSoundDevice();
    ASSERT_NE(device, nullptr);
    const int rate = device->OutputRate();
    SoundBuffer* b = SineBuffer(*device, 50, 3000.0);  // one second
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->SetPan(-2000));  // the right side 20 dB down
    ASSERT_TRUE(b->Play(0));
    ASSERT_TRUE(Capture(0.5, rate));
    device.reset();
    b->Release();

    const std::vector<int16_t> s = Output();
    const size_t onset = Onset(s);
    const size_t frames = static_cast<size_t>(rate) / 5;
    ASSERT_GE(s.size() / 2, onset + frames + rate / 100);
    const double left = Rms(s, onset + rate / 100, frames, 0);
    const double right = Rms(s, onset + rate / 100, frames, 1);
    EXPECT_NEAR(left, GAIN * 3000.0 / std::sqrt(2.0), GAIN * 75.0);
    EXPECT_NEAR(right / left, 0.1, 0.003);
}

TEST_F(DiskAudio, HardLeftLeavesTheRightSideSilent) {
    auto device = CreateSdlSoundDevice();
    ASSERT_NE(device, nullptr);
    SoundBuffer* b = SineBuffer(*device, 50, 3000.0);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->SetPan(SOUND_PAN_LEFT));
    ASSERT_TRUE(b->Play(0));
    ASSERT_TRUE(Capture(0.3, device->OutputRate()));
    device.reset();
    b->Release();

    const std::vector<int16_t> s = Output();
    int leftPeak = 0, rightPeak = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        leftPeak = std::max(leftPeak, std::abs(static_cast<int>(s[i])));
        rightPeak = std::max(rightPeak, std::abs(static_cast<int>(s[i + 1])));
    }
    EXPECT_GT(leftPeak, GAIN * 2750);
    EXPECT_EQ(rightPeak, 0);
}

TEST(SdlSound, NoDeviceMeansNoSound) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // EXPECT and not ASSERT, so the variable is cleared below even when this fails.
    EXPECT_EQ(CreateSdlSoundDevice(), nullptr);
    unsetenv("SDL_AUDIODRIVER");
}
