// The last stage of the mix, over every sound at once: one fixed gain that
// brings the game to its loudness, then a true-peak limiter that looks a
// millisecond and a half ahead, so that a sudden onset is turned down before
// it arrives instead of being clipped.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The whole game measured -28.6 LUFS integrated before this stage; +10.6 dB
// lands it on -18 LUFS. The loudest of the ten sounds alone peaks near
// -17.8 dBTP, so after the gain it is still more than 5 dB under the ceiling:
// a sound alone never reaches the limiter.
constexpr double kMasterGainDb = 10.6;
// What the limiter lets through, measured between the samples (4x oversampled):
// a little under -1 dBTP, so that the output's rounding and the small
// differences between one oversampler and another stay under -1 dBTP.
constexpr double kLimiterCeilingDbtp = -1.5;
constexpr double kLookAheadSeconds = 0.0015;
constexpr double kReleaseSeconds = 0.05;  // back up to full gain

// Full scale of a 16-bit sample, as loudness meters count it.
constexpr double kFullScale = 32768.0;

class MasterStage {
  public:
    explicit MasterStage(int outputRate);

    // Gains and limits `frames` stereo frames in place (interleaved, in the
    // units of 16-bit samples). The output is the input of Latency() frames
    // before: the first Latency() frames out of a new stage are silence.
    void Process(float* stereo, int frames);

    int Latency() const { return lookAhead_ + kHalfTaps - 1; }

    // How much the limiter has done since the stage began.
    struct Stats {
        uint64_t framesLimited = 0;  // frames out whose gain was under the fixed one
        uint64_t onsets = 0;         // times the gain left full for a limited stretch
        double deepestDb = 0;        // the largest reduction, in dB (0 or negative)
    };
    const Stats& stats() const { return stats_; }

  private:
    // The 4x interpolator: 12 taps each for the three points between two samples.
    static constexpr int kTaps = 12;
    static constexpr int kHalfTaps = kTaps / 2;
    static constexpr int kRing = 1024;  // a power of two above every delay, to 192 kHz
    static constexpr int kMask = kRing - 1;

    float Interpolated(const float* ring, int phase, uint64_t at) const;

    const float gain_;
    const float ceiling_;  // in sample units
    const int lookAhead_;  // window of the hold and of the smoothing, in frames
    const double release_;
    float phases_[3][kTaps];
    float tapSum_;  // the most any phase can overshoot its largest input

    uint64_t n_ = kRing;     // the number of the next frame in (the ring starts in silence)
    uint64_t lastLoud_ = 0;  // the last frame in that the interpolator could lift over the ceiling
    float left_[kRing] = {}, right_[kRing] = {};
    float intervalPeak_ = 0;    // the peak between the last two analysed samples
    float need_[kRing] = {};    // the gain each analysed frame needs
    double released_ = 1.0;     // the held gain with its release
    float smooth_[kRing] = {};  // the released gains the smoothing averages
    double smoothSum_ = 0;      // their sum over the window
    int belowFull_ = 0;         // how many in the window are under 1
    bool limiting_ = false;
    // The minimum of need_ over the window: a queue of frame numbers whose
    // needs rise from the front.
    uint64_t minQueue_[kRing] = {};
    uint64_t minFront_ = 0, minBack_ = 0;  // positions in minQueue_, front to back
    Stats stats_;
};

}  // namespace platform
