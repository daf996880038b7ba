// The desktop's clock for the frame loop.
#pragma once

#include <time.h>

#include <cstdint>
#include <ctime>

#include "platform/system/pacing.h"
#include "platform/system/system.h"

namespace platform {

// Milliseconds since the system was made, on the monotonic clock, and a
// sleep to the very moment a given millisecond begins: the frame wait sleeps
// to its deadline instead of spinning the last moments.
class MonotonicMs {
  public:
    MonotonicMs() : epoch_(NowNs()) {}
    uint32_t Now() const { return static_cast<uint32_t>(SinceEpochMs(NowNs())); }
    // Waits until Now() - start >= period, as an unsigned difference.
    void WaitUntil(uint32_t start, uint32_t period) const {
        for (;;) {
            const uint64_t ms = SinceEpochMs(NowNs());
            const uint32_t elapsed = ElapsedMs(static_cast<uint32_t>(ms), start);
            if (elapsed >= period) return;
            // `start` began `elapsed` whole milliseconds before this one.
            const uint64_t deadline = epoch_ + (ms - elapsed + period) * 1000000u;
            timespec at{};
            at.tv_sec = static_cast<time_t>(deadline / 1000000000u);
            at.tv_nsec = static_cast<long>(deadline % 1000000000u);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);  // EINTR: look again
        }
    }

  private:
    static uint64_t NowNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }
    uint64_t SinceEpochMs(uint64_t ns) const { return (ns - epoch_) / 1000000u; }
    uint64_t epoch_;
};

// The frame loop's clock on the desktop: the monotonic milliseconds, a frame
// wait that sleeps to its deadline, and the calendar's seconds.
class DesktopClock : public Clock {
  public:
    uint32_t TickCount() override { return clock_.Now(); }
    void WaitFrameEnd(uint32_t start, uint32_t period) override { clock_.WaitUntil(start, period); }
    int64_t CalendarTime() override { return static_cast<int64_t>(std::time(nullptr)); }

  private:
    MonotonicMs clock_;
};

}  // namespace platform
