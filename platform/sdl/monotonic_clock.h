// The desktop's clock for the frame loop.
#pragma once

#include <time.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>

#include "platform/system/pacing.h"
#include "platform/system/system.h"

namespace platform {

// How long before a frame's deadline its picture goes to the window: a
// little more than the copies have lately taken, so that the copy is over as
// the deadline comes and the next frame starts on time. The lead moves by
// little from one frame to the next, since each move shifts one picture by as
// much: up by at most a quarter of a millisecond a frame after a long copy,
// down by a 32nd of the way a frame after short ones.
class ShowLead {
  public:
    static constexpr uint64_t kLeastNs = 1500000, kMostNs = 6000000, kMarginNs = 500000,
                              kRiseNs = 250000;
    uint64_t Ns() const { return leadNs_; }
    // One copy to the window took `ns`.
    void Took(uint64_t ns) {
        uint64_t want = ns + kMarginNs;
        want = want < kLeastNs ? kLeastNs : want > kMostNs ? kMostNs : want;
        if (want > leadNs_)
            leadNs_ += want - leadNs_ < kRiseNs ? want - leadNs_ : kRiseNs;
        else
            leadNs_ -= (leadNs_ - want) / 32;
    }

  private:
    uint64_t leadNs_ = kLeastNs;
};

// Milliseconds since the system was made, on the monotonic clock, and a
// sleep to the very moment a given millisecond begins: the frame wait sleeps
// to its deadline instead of spinning the last moments.
class MonotonicMs {
  public:
    MonotonicMs() : epoch_(NowNs()) {}
    uint32_t Now() const { return static_cast<uint32_t>(SinceEpochMs(NowNs())); }
    // The moment, on the monotonic clock in nanoseconds, at which
    // Now() - start reaches period (an unsigned difference); now when it
    // already has.
    uint64_t DeadlineNs(uint32_t start, uint32_t period) const {
        const uint64_t now = NowNs();
        const uint64_t ms = SinceEpochMs(now);
        const uint32_t elapsed = ElapsedMs(static_cast<uint32_t>(ms), start);
        if (elapsed >= period) return now;
        // `start` began `elapsed` whole milliseconds before this one.
        return epoch_ + (ms - elapsed + period) * 1000000u;
    }
    // Waits until Now() - start >= period, as an unsigned difference.
    void WaitUntil(uint32_t start, uint32_t period) const {
        while (ElapsedMs(Now(), start) < period) SleepUntilNs(DeadlineNs(start, period));
    }
    // Sleeps until the monotonic clock reads `deadline` (or a signal comes).
    static void SleepUntilNs(uint64_t deadline) {
        timespec at{};
        at.tv_sec = static_cast<time_t>(deadline / 1000000000u);
        at.tv_nsec = static_cast<long>(deadline % 1000000000u);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);  // EINTR: look again
    }
    static uint64_t NowNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }

  private:
    uint64_t SinceEpochMs(uint64_t ns) const { return (ns - epoch_) / 1000000u; }
    uint64_t epoch_;
};

// The frame loop's clock on the desktop: the monotonic milliseconds, a frame
// wait that sleeps to its deadline, and the calendar's seconds.
//
// The frame's picture reaches the window during the wait, just before the
// deadline, rather than as soon as it is drawn: a frame's drawing takes from
// 3 to 16 ms by what it shows, and pictures shown as they were done would
// come from 18 to 30 ms apart though their frames start 24 ms apart. Shown
// at a fixed moment of each frame they come as steadily as the frames.
class DesktopClock : public Clock {
  public:
    uint32_t TickCount() override { return clock_.Now(); }
    void WaitFrameEnd(uint32_t start, uint32_t period) override {
        if (show_) {
            const uint64_t deadline = clock_.DeadlineNs(start, period);
            const uint64_t lead = lead_.Ns();
            if (deadline > lead) {
                // EINTR: a signal only brings the picture out early.
                if (MonotonicMs::NowNs() < deadline - lead)
                    MonotonicMs::SleepUntilNs(deadline - lead);
            }
            const uint64_t before = MonotonicMs::NowNs();
            if (show_()) lead_.Took(MonotonicMs::NowNs() - before);
        }
        clock_.WaitUntil(start, period);
    }
    int64_t CalendarTime() override { return static_cast<int64_t>(std::time(nullptr)); }

    // What shows a picture that is drawn and waits for the window: true when
    // there was one. Called once in each frame wait.
    void ShowBeforeDeadline(std::function<bool()> show) { show_ = std::move(show); }

  private:
    MonotonicMs clock_;
    ShowLead lead_;
    std::function<bool()> show_;
};

}  // namespace platform
