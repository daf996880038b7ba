// The game's trigonometry, the same on every build. The C libraries differ in
// the last bit of a float sine now and then (the desktop's and the browser's
// disagree on about one float sine in a hundred), which is enough to move a
// walk along a wall a little and a game apart after a while. A float result
// taken from the double function and rounded once is, all but never, the
// nearest float on both (long monkey games on both builds agree frame for
// frame). Double arguments go to the double functions as they are.
#pragma once

#include <cmath>

inline float Sin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float Cos(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float Tan(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
inline float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

inline double Sin(double x) {
    return std::sin(x);
}
inline double Cos(double x) {
    return std::cos(x);
}
inline double Tan(double x) {
    return std::tan(x);
}
inline double Atan2(double y, double x) {
    return std::atan2(y, x);
}
