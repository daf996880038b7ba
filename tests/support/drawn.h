// What a recorded draw shows: its triangles, where its world matrix puts
// them, and how bright its colour is.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/vec3.h"
#include "platform/draw/graphics.h"
#include "platform/draw/math3d.h"

// Red, green and blue of an ambient colour 0xAARRGGBB, summed.
inline int Brightness(uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF));
}

inline Vec3 InWorld(const Vec3& p, const platform::Matrix& m) {
    const platform::Vec4 v = platform::TransformPoint(p, m);
    return {v.x, v.y, v.z};
}

// Where the world matrix puts the model's origin.
inline Vec3 Origin(const platform::Matrix& m) {
    return InWorld({0, 0, 0}, m);
}

// How long the world matrix makes the model's unit axis (0 x, 1 y, 2 z).
inline float AxisScale(const platform::Matrix& m, int axis) {
    return std::hypot(m.m[axis][0], m.m[axis][1], m.m[axis][2]);
}

// The model's vertex i in a draw's vertex buffer (12-byte positions).
inline Vec3 ModelVertex(const platform::DrawCall& d, uint32_t i) {
    Vec3 v;
    std::memcpy(&v, d.vertices->Data() + static_cast<size_t>(i) * d.stride, sizeof v);
    return v;
}

// The faces an indexed triangle-list draw shows, by their first index / 3.
inline std::vector<uint32_t> FacesOf(const platform::DrawCall& d) {
    std::vector<uint32_t> faces;
    for (uint32_t f = 0; f < d.primitiveCount; ++f) faces.push_back(d.startIndex / 3 + f);
    return faces;
}

// The model-space corners of face `face` of an indexed draw's buffers.
inline std::array<Vec3, 3> FaceCorners(const platform::DrawCall& d, uint32_t face) {
    std::array<Vec3, 3> corners;
    for (int c = 0; c < 3; ++c) {
        uint16_t index;
        std::memcpy(&index, d.indices->Data() + (static_cast<size_t>(face) * 3 + c) * 2,
                    sizeof index);
        corners[c] = ModelVertex(d, d.startVertex + index);
    }
    return corners;
}

// Two draws that put the same triangles in the same place of the world.
inline bool SameGeometry(const platform::FrameRecord& f, const platform::DrawCall& a,
                         const platform::DrawCall& b) {
    if (a.vertices != b.vertices || a.indices != b.indices || a.indexed != b.indexed ||
        a.primitive != b.primitive || a.startVertex != b.startVertex ||
        a.startIndex != b.startIndex || a.primitiveCount != b.primitiveCount)
        return false;
    const platform::Matrix &wa = f.WorldOf(a), &wb = f.WorldOf(b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (wa.m[r][c] != wb.m[r][c]) return false;
    return true;
}
