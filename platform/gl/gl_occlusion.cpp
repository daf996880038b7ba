// What a nearer face of the same frame hides. Opaque depth-tested draws with
// nothing else between them end, at every pixel, as the nearest of their
// fragments, whatever their order; a triangle or line that lies wholly within
// the picture of such a face, and wholly beyond it, gives none of those
// fragments, and need not go to the rasterizer at all. The faces that hide
// are the walls' panels: quads drawn as strips of two triangles, each large on
// the picture when near, with much of the terrain and of the other panels
// behind them. A panel that reaches past the near plane (the eye at a wall)
// hides with what the rasterizer draws of it: each triangle's part in front.
#include "platform/gl/gl_occlusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform::gl {

ScreenPoint ScreenOf(const ClipPoint& c) {
    if (!(c.w > 0.0f && c.z >= 0.0f && c.z <= c.w)) return {0.0f, 0.0f, -1.0f};
    return {(c.x / c.w + 1.0f) * (FRAME_WIDTH / 2.0f), (1.0f - c.y / c.w) * (FRAME_HEIGHT / 2.0f),
            c.z / c.w};
}

int Occlusion::CellOf(float x, float y) {
    if (!(x >= 0.0f && y >= 0.0f && x < FRAME_WIDTH && y < FRAME_HEIGHT)) return -1;
    return static_cast<int>(y) / kCellSize * kCellsAcross + static_cast<int>(x) / kCellSize;
}

// An occluder from the corners of a shape on the picture, in order round it
// (3 or 4), if it is convex, with every turn at least a pixel's worth.
void Occlusion::Add(const ScreenPoint* q, int n, uint32_t draw) {
    float turn = 0.0f;
    for (int k = 0; k < n; ++k) {
        const ScreenPoint &a = q[k], &b = q[(k + 1) % n], &c = q[(k + 2) % n];
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (!(std::fabs(cross) >= 1.0f) || (k > 0 && (cross > 0.0f) != (turn > 0.0f))) return;
        turn = cross;
    }
    Occluder o;
    o.draw = draw;
    o.x0 = o.y0 = 1e30f;
    o.x1 = o.y1 = -1e30f;
    o.farthest = 0.0f;
    for (int k = 0; k < 4; ++k) {
        // A triangle's first side stands in for the fourth.
        const ScreenPoint &a = q[k % n], &b = q[(k + 1) % n];
        // Inside where nx x + ny y >= c, whichever way round the shape turns.
        float nx = a.y - b.y, ny = b.x - a.x;
        if (turn < 0.0f) nx = -nx, ny = -ny;
        const float length = std::sqrt(nx * nx + ny * ny);
        o.nx[k] = nx / length;
        o.ny[k] = ny / length;
        o.c[k] = (nx * a.x + ny * a.y) / length;
        o.x0 = std::min(o.x0, a.x), o.x1 = std::max(o.x1, a.x);
        o.y0 = std::min(o.y0, a.y), o.y1 = std::max(o.y1, a.y);
        o.farthest = std::max(o.farthest, a.depth);
    }
    occluders_.push_back(o);
}

void Occlusion::Gather(const FrameRecord& frame, bool on,
                       const std::function<bool(uint32_t)>& mayHide) {
    occluders_.clear();
    lastHider_ = kNoOccluder;
    const uint32_t draws = on ? static_cast<uint32_t>(frame.draws.size()) : 0;
    for (uint32_t j = 0; j < draws; ++j) {
        const DrawCall& d = frame.draws[j];
        // Both triangles drawn (no culling), filled, and opaque: depth-tested,
        // with writes, and not blended.
        if (d.primitive != PrimitiveType::TriangleStrip || d.primitiveCount != 2 ||
            frame.StateOf(d).fillMode != FILL_SOLID || frame.StateOf(d).cullMode != CULL_NONE ||
            !InRange(frame, d, 4) || !mayHide(j))
            continue;
        const Matrix& w = frame.matrices[d.world];
        const Matrix& v = frame.matrices[d.view];
        const Matrix& p = frame.matrices[d.projection];
        ClipPoint c[4];
        bool inFront = true, beyond = false;
        for (int k = 0; k < 4; ++k) {
            float xyz[3];
            std::memcpy(xyz, d.vertices->Data() + static_cast<size_t>(d.startVertex + k) * d.stride,
                        sizeof xyz);
            c[k] = Times(Times(Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, w), v), p);
            inFront = inFront && ScreenOf(c[k]).depth >= 0.0f;
            beyond = beyond || c[k].z > c[k].w;
        }
        if (inFront) {
            // The strip's two triangles cover the quad 0 1 3 2 when that is
            // convex: both its diagonals lie inside it, the strip's shared
            // side among them.
            const ScreenPoint q[4] = {ScreenOf(c[0]), ScreenOf(c[1]), ScreenOf(c[3]),
                                      ScreenOf(c[2])};
            Add(q, 4, j);
        } else if (!beyond) {
            // Reaching past the near plane: what the rasterizer draws of each
            // triangle is its part in front of that plane.
            for (const int t : {0, 1}) {
                const ClipPoint corner[3] = {c[t], c[t + 1], c[t + 2]};
                ScreenPoint q[4];
                int n = 0;
                for (int k = 0; k < 3; ++k) {
                    const ClipPoint &a = corner[k], &b = corner[(k + 1) % 3];
                    if (a.z >= 0.0f) q[n++] = ScreenOf(a);
                    if ((a.z >= 0.0f) != (b.z >= 0.0f)) {
                        const float f = a.z / (a.z - b.z);
                        q[n++] = ScreenOf({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), 0.0f,
                                           a.w + f * (b.w - a.w)});
                    }
                }
                bool ok = n >= 3;
                for (int k = 0; k < n && ok; ++k) ok = q[k].depth >= 0.0f;
                if (ok) Add(q, n, j);
            }
        }
    }

    // Each occluder listed in the cells of a coarse grid over the picture
    // that its bounds touch (a hidden shape's top left corner lies in one of
    // them), nearest first: a shape is looked up only among those nearer
    // than it.
    std::sort(occluders_.begin(), occluders_.end(),
              [](const Occluder& a, const Occluder& b) { return a.farthest < b.farthest; });
    cellStart_.assign(kCells + 1, 0);
    auto forCells = [](const Occluder& o, auto&& f) {
        auto at = [](float v, int size) {
            return static_cast<int>(std::clamp(v, 0.0f, size - 1.0f)) / kCellSize;
        };
        const int x0 = at(o.x0, FRAME_WIDTH), x1 = at(o.x1, FRAME_WIDTH);
        const int y0 = at(o.y0, FRAME_HEIGHT), y1 = at(o.y1, FRAME_HEIGHT);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) f(y * kCellsAcross + x);
    };
    for (const Occluder& o : occluders_) forCells(o, [&](int cell) { ++cellStart_[cell + 1]; });
    for (int i = 0; i < kCells; ++i) cellStart_[i + 1] += cellStart_[i];
    cellOccluders_.resize(cellStart_[kCells]);
    cellFill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (uint32_t k = 0; k < occluders_.size(); ++k)
        forCells(occluders_[k], [&](int cell) { cellOccluders_[cellFill_[cell]++] = k; });
    cellNearest_.assign(kCells, 2.0f);
    for (int i = 0; i < kCells; ++i)
        if (cellStart_[i] < cellStart_[i + 1])
            cellNearest_[i] = occluders_[cellOccluders_[cellStart_[i]]].farthest;
}

void Occlusion::ProjectPoints(const ClipSpace& cs) {
    if (occluders_.empty()) return;
    screen_.resize(cs.points.size());
    for (size_t i = 0; i < cs.points.size(); ++i) screen_[i] = ScreenOf(cs.points[i]);
}

}  // namespace platform::gl

namespace platform {

void GlExecutor::SetHiding(bool on) {
    impl_->hiding = on;
}

uint32_t GlExecutor::HiddenInLastFrame() const {
    return impl_->hidden;
}

}  // namespace platform
