// Frame pacing on a wrapping 32-bit millisecond clock: wait until `period`
// milliseconds have passed since `start`, sleeping while the deadline is
// further than `spinMs` and spinning after that. The headless system's
// virtual clock moves only by its sleeps; the real system sleeps to an exact
// deadline instead (monotonic_clock.h).
#pragma once

#include <cstdint>

namespace platform {

// now - start as an unsigned 32-bit difference, right across the clock's wrap.
inline uint32_t ElapsedMs(uint32_t now, uint32_t start) {
    return now - start;
}

// Clock reads the clock; Sleep(ms) sleeps about that long.
template <typename Clock, typename Sleep>
void PaceFrame(uint32_t start, uint32_t period, uint32_t spinMs, Clock clock, Sleep sleep) {
    for (;;) {
        const uint32_t elapsed = ElapsedMs(clock(), start);
        if (elapsed >= period) return;
        const uint32_t left = period - elapsed;
        if (left > spinMs) sleep(left - spinMs);
    }
}

}  // namespace platform
