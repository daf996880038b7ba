#include "app/frame_times.h"

#include <cstdio>

std::string FrameTimesHeader() {
    return "frame logic_us render_us interval_us\n";
}

std::string FrameTimesLine(int32_t frame, const FrameStopwatch& times) {
    char line[96];
    const double interval = times.IntervalMicros();
    if (interval < 0)
        std::snprintf(line, sizeof line, "%d %.1f %.1f -\n", frame, times.LogicMicros(),
                      times.DrawingMicros());
    else
        std::snprintf(line, sizeof line, "%d %.1f %.1f %.1f\n", frame, times.LogicMicros(),
                      times.DrawingMicros(), interval);
    return line;
}
