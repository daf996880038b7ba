// Clip-space arithmetic done on the processor for the large meshes: the
// corners of a mesh transformed once per frame, which clip planes each lies
// outside of, and a triangle's facing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/math3d.h"

namespace platform::gl {

struct ClipPoint {
    float x, y, z, w;
};

// Which clip planes a point lies outside of, one bit each: a triangle with
// all three corners outside the same plane has nothing in view.
inline uint8_t OutsideOf(const ClipPoint& c) {
    return static_cast<uint8_t>((c.x < -c.w ? 1 : 0) | (c.x > c.w ? 2 : 0) | (c.y < -c.w ? 4 : 0) |
                                (c.y > c.w ? 8 : 0) | (c.z < 0.0f ? 16 : 0) | (c.z > c.w ? 32 : 0));
}

// Twice the signed screen area of a triangle, times the product of its three
// w: its sign tells the facing, also for corners behind the eye.
inline float FacingOf(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
    return a.x * (b.y * c.w - b.w * c.y) - a.y * (b.x * c.w - b.w * c.x) +
           a.w * (b.x * c.y - b.y * c.x);
}

// The corners of a large mesh in clip space with their outside bits, for one
// set of matrices and one version of the vertices: the solid and the
// wireframe draw of the terrain share them.
struct ClipSpace {
    uint64_t vertexId = 0, vertexVersion = ~0ull;
    uint32_t stride = 0, first = 0, last = 0;
    Matrix world{}, view{}, projection{};
    std::vector<ClipPoint> points;
    std::vector<uint8_t> outside;
};

inline ClipPoint Times(const ClipPoint& p, const Matrix& m) {
    ClipPoint r;
    float* out = &r.x;
    for (int j = 0; j < 4; ++j)
        out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + p.w * m.m[3][j];
    return r;
}

// Whether a triangle with this corner must be drawn through the exact variant
// of the outlined faces: behind the eye, where it has no screen position.
inline bool Behind(const ClipPoint& c) {
    return c.z < 0.0f || c.w <= 0.0f;
}

}  // namespace platform::gl
