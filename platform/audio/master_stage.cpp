#include "platform/audio/master_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

float FromDb(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

}  // namespace

MasterStage::MasterStage(int outputRate)
    : gain_(FromDb(kMasterGainDb)),
      ceiling_(static_cast<float>(kFullScale * std::pow(10.0, kLimiterCeilingDbtp / 20.0))),
      lookAhead_(std::clamp(static_cast<int>(std::lround(kLookAheadSeconds * outputRate)), 1,
                            kRing - 2 * kTaps)),
      release_(1.0 - std::exp(-1.0 / (kReleaseSeconds * std::max(outputRate, 1)))) {
    // A windowed sinc at a quarter, a half and three quarters of the way from
    // one sample to the next, each phase scaled to pass a constant unchanged.
    tapSum_ = 0;
    for (int p = 0; p < 3; ++p) {
        double sum = 0;
        double h[kTaps];
        for (int i = 0; i < kTaps; ++i) {
            const double d = (p + 1) / 4.0 + (kHalfTaps - 1) - i;  // from the point
            const double x = std::numbers::pi * d;
            const double window = 0.5 * (1.0 + std::cos(std::numbers::pi * d / kHalfTaps));
            h[i] = std::sin(x) / x * window;
            sum += h[i];
        }
        double absolute = 0;
        for (int i = 0; i < kTaps; ++i) {
            phases_[p][i] = static_cast<float>(h[i] / sum);
            absolute += std::fabs(phases_[p][i]);
        }
        tapSum_ = std::max(tapSum_, static_cast<float>(absolute));
    }
    smoothSum_ = lookAhead_;
    std::fill(std::begin(need_), std::end(need_), 1.0f);
    std::fill(std::begin(smooth_), std::end(smooth_), 1.0f);
}

// The point `phase` + 1 quarters of the way from frame `at` to the next.
float MasterStage::Interpolated(const float* ring, int phase, uint64_t at) const {
    const float* h = phases_[phase];
    float sum = 0;
    for (int i = 0; i < kTaps; ++i) sum += h[i] * ring[(at - (kHalfTaps - 1) + i) & kMask];
    return sum;
}

void MasterStage::Process(float* stereo, int frames) {
    const int window = lookAhead_;
    // Above this a sample may already have a point between it and its
    // neighbours over the ceiling.
    const float loud = ceiling_ / tapSum_;
    for (int f = 0; f < frames; ++f) {
        const uint64_t n = n_++;
        const float l = stereo[2 * f] * gain_;
        const float r = stereo[2 * f + 1] * gain_;
        left_[n & kMask] = l;
        right_[n & kMask] = r;
        if (std::fabs(l) > loud || std::fabs(r) > loud) lastLoud_ = n;

        // The stretch from frame k to the next is known once the
        // interpolator's last tap has come in.
        const uint64_t k = n - kHalfTaps;
        const uint64_t out = k - (window - 1);

        // Nothing near the ceiling in the window and nothing to come back
        // from: the frame only goes through the delay (most of the time).
        if (lastLoud_ + kTaps <= n && belowFull_ == 0 && intervalPeak_ == 0 && released_ == 1.0 &&
            need_[minQueue_[minFront_ & kMask] & kMask] == 1.0f) {
            need_[k & kMask] = 1.0f;
            smooth_[k & kMask] = 1.0f;
            minFront_ = minBack_;
            minQueue_[minBack_++ & kMask] = k;
            stereo[2 * f] = left_[out & kMask];
            stereo[2 * f + 1] = right_[out & kMask];
            limiting_ = false;
            continue;
        }

        float peak = 0;
        if (lastLoud_ + kTaps > n) {
            peak = std::max(std::fabs(left_[k & kMask]), std::fabs(right_[k & kMask]));
            for (int p = 0; p < 3; ++p) {
                peak = std::max(peak, std::fabs(Interpolated(left_, p, k)));
                peak = std::max(peak, std::fabs(Interpolated(right_, p, k)));
            }
        }
        // Frame k's own gain holds on both sides of it.
        const float around = std::max(peak, intervalPeak_);
        intervalPeak_ = peak;
        const float need = around > ceiling_ ? ceiling_ / around : 1.0f;
        need_[k & kMask] = need;

        // The least gain over the window ahead.
        while (minBack_ != minFront_ && need_[minQueue_[(minBack_ - 1) & kMask] & kMask] >= need)
            --minBack_;
        minQueue_[minBack_++ & kMask] = k;
        while (minQueue_[minFront_ & kMask] + window <= k) ++minFront_;
        const double held = need_[minQueue_[minFront_ & kMask] & kMask];

        // It falls at once and rises back slowly; then the window's average
        // smooths the fall over the look-ahead, reaching the held gain by the
        // time the frame that needed it comes out.
        released_ = std::min(held, released_ + (1.0 - released_) * release_);
        if (held >= 1.0 && released_ > 1.0 - 1e-4) released_ = 1.0;  // -0.001 dB
        const float oldest = smooth_[(k - window) & kMask];
        const float now = static_cast<float>(released_);
        smooth_[k & kMask] = now;
        belowFull_ += (now < 1.0f) - (oldest < 1.0f);
        float g = 1.0f;
        if (belowFull_ == 0) {
            smoothSum_ = window;  // exact again, whatever the rounding of the sums before
        } else {
            smoothSum_ += static_cast<double>(now) - oldest;
            g = std::min(1.0f, static_cast<float>(smoothSum_ / window));
        }

        stereo[2 * f] = left_[out & kMask] * g;
        stereo[2 * f + 1] = right_[out & kMask] * g;

        if (g < 1.0f) {
            ++stats_.framesLimited;
            if (!limiting_) ++stats_.onsets;
            stats_.deepestDb = std::min(stats_.deepestDb, 20.0 * std::log10(g));
        }
        limiting_ = g < 1.0f;
    }
}

}  // namespace platform
