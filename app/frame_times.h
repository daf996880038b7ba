// Each frame's times in the real game, for --times: its logic, its drawing
// (the executor and the present) and the interval since the last frame began,
// on a clock with microseconds. One line a frame, after a header in the
// harness's style.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The moments of one frame, stamped by the frame loop.
class FrameStopwatch {
  public:
    using Clock = std::chrono::steady_clock;

    void Start() {
        previous_ = start_;
        start_ = Clock::now();
        logicEnd_ = drawEnd_ = start_;
    }
    void LogicDone() { logicEnd_ = drawEnd_ = Clock::now(); }
    void DrawingDone() { drawEnd_ = Clock::now(); }

    double LogicMicros() const { return Micros(start_, logicEnd_); }
    double DrawingMicros() const { return Micros(logicEnd_, drawEnd_); }
    // Since the last frame's start; negative before the second frame.
    double IntervalMicros() const {
        return previous_ == Clock::time_point{} ? -1.0 : Micros(previous_, start_);
    }

  private:
    static double Micros(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::micro>(b - a).count();
    }
    Clock::time_point previous_{}, start_{}, logicEnd_{}, drawEnd_{};
};

// "frame logic_us render_us interval_us", then one line a frame; the first
// frame's interval is "-" (there is no frame before it).
std::string FrameTimesHeader();
std::string FrameTimesLine(int32_t frame, const FrameStopwatch& times);
