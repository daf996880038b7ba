// What a nearer face of the same frame hides. Opaque depth-tested draws with
// nothing else between them end, at every pixel, as the nearest of their
// fragments, whatever their order; a triangle or line that lies wholly within
// the picture of such a face, and wholly beyond it, gives none of those
// fragments, and need not go to the rasterizer at all. The faces that hide
// are the walls' panels: quads drawn as strips of two triangles, each large on
// the picture when near, with much of the terrain and of the other panels
// behind them. A panel that reaches past the near plane (the eye at a wall)
// hides with what the rasterizer draws of it: each triangle's part in front.
#include "platform/gl/gl_executor_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

using gl::ClipPoint;

GlExecutor::Impl::ScreenPoint GlExecutor::Impl::ScreenOf(const ClipPoint& c) {
    if (!(c.w > 0.0f && c.z >= 0.0f && c.z <= c.w)) return {0.0f, 0.0f, -1.0f};
    return {(c.x / c.w + 1.0f) * (FRAME_WIDTH / 2.0f), (1.0f - c.y / c.w) * (FRAME_HEIGHT / 2.0f),
            c.z / c.w};
}

int GlExecutor::Impl::CellOf(float x, float y) {
    if (!(x >= 0.0f && y >= 0.0f && x < FRAME_WIDTH && y < FRAME_HEIGHT)) return -1;
    return static_cast<int>(y) / kCellSize * kCellsAcross + static_cast<int>(x) / kCellSize;
}

// An occluder from the corners of a shape on the picture, in order round it
// (3 or 4), if it is convex, with every turn at least a pixel's worth.
void GlExecutor::Impl::AddOccluder(const ScreenPoint* q, int n, uint32_t draw) {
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
    occluders.push_back(o);
}

void GlExecutor::Impl::GatherOccluders(const FrameRecord& frame) {
    occluders.clear();
    lastHider = kNone;
    const uint32_t n = drawsOrdered && hiding ? static_cast<uint32_t>(frame.draws.size()) : 0;
    for (uint32_t j = 0; j < n; ++j) {
        const DrawCall& d = frame.draws[j];
        // Both triangles drawn (no culling), filled, and opaque: depth-tested,
        // with writes, and not blended.
        if (d.primitive != PrimitiveType::TriangleStrip || d.primitiveCount != 2 ||
            frame.StateOf(d).fillMode != FILL_SOLID || frame.StateOf(d).cullMode != CULL_NONE ||
            !gl::InRange(frame, d, 4) || epochOf[j] == kNone ||
            unsafeBefore[j + 1] != unsafeBefore[j])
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
            c[k] =
                gl::Times(gl::Times(gl::Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, w), v), p);
            inFront = inFront && ScreenOf(c[k]).depth >= 0.0f;
            beyond = beyond || c[k].z > c[k].w;
        }
        if (inFront) {
            // The strip's two triangles cover the quad 0 1 3 2 when that is
            // convex: both its diagonals lie inside it, the strip's shared
            // side among them.
            const ScreenPoint q[4] = {ScreenOf(c[0]), ScreenOf(c[1]), ScreenOf(c[3]),
                                      ScreenOf(c[2])};
            AddOccluder(q, 4, j);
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
                if (ok) AddOccluder(q, n, j);
            }
        }
    }

    // Each occluder listed in the cells of a coarse grid over the picture
    // that its bounds touch (a hidden shape's top left corner lies in one of
    // them), nearest first: a shape is looked up only among those nearer
    // than it.
    std::sort(occluders.begin(), occluders.end(),
              [](const Occluder& a, const Occluder& b) { return a.farthest < b.farthest; });
    cellStart.assign(kCells + 1, 0);
    auto forCells = [](const Occluder& o, auto&& f) {
        auto at = [](float v, int size) {
            return static_cast<int>(std::clamp(v, 0.0f, size - 1.0f)) / kCellSize;
        };
        const int x0 = at(o.x0, FRAME_WIDTH), x1 = at(o.x1, FRAME_WIDTH);
        const int y0 = at(o.y0, FRAME_HEIGHT), y1 = at(o.y1, FRAME_HEIGHT);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) f(y * kCellsAcross + x);
    };
    for (const Occluder& o : occluders) forCells(o, [&](int cell) { ++cellStart[cell + 1]; });
    for (int i = 0; i < kCells; ++i) cellStart[i + 1] += cellStart[i];
    cellOccluders.resize(cellStart[kCells]);
    cellFill.assign(cellStart.begin(), cellStart.end() - 1);
    for (uint32_t k = 0; k < occluders.size(); ++k)
        forCells(occluders[k], [&](int cell) { cellOccluders[cellFill[cell]++] = k; });
    cellNearest.assign(kCells, 2.0f);
    for (int i = 0; i < kCells; ++i)
        if (cellStart[i] < cellStart[i + 1])
            cellNearest[i] = occluders[cellOccluders[cellStart[i]]].farthest;
}

void GlExecutor::Impl::ScreenPoints(const ClipSpace& cs) {
    screen.resize(cs.points.size());
    for (size_t i = 0; i < cs.points.size(); ++i) screen[i] = ScreenOf(cs.points[i]);
}

bool GlExecutor::Impl::Hidden(const FrameRecord& frame, const ScreenPoint* points, int count,
                              float margin, uint32_t first, uint32_t last) {
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0, nearest = points[0].depth;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x), x1 = std::max(x1, points[i].x);
        y0 = std::min(y0, points[i].y), y1 = std::max(y1, points[i].y);
        nearest = std::min(nearest, points[i].depth);
    }
    if (nearest < 0.0f) return false;  // a point not in front of the eye
    const int cell = CellOf(x0, y0);
    if (cell < 0) return false;
    // A depth step of a 24-bit buffer is 6e-8: this is well clear of it.
    constexpr float kDepthMargin = 1e-5f;
    if (nearest <= cellNearest[cell] + kDepthMargin) return false;
    auto hides = [&](const Occluder& o) {
        if (x0 < o.x0 || x1 > o.x1 || y0 < o.y0 || y1 > o.y1) return false;
        // Every point on the inner side of all four sides.
        const Occluder::Four least = o.c + margin;
        for (int i = 0; i < count; ++i) {
            const auto in = o.nx * points[i].x + o.ny * points[i].y >= least;
            if ((in[0] & in[1] & in[2] & in[3]) == 0) return false;
        }
        // Only a face that may be drawn in either order with the hidden one.
        return Foldable(frame, first, o.draw) && Foldable(frame, last, o.draw);
    };
    // Neighbours are often hidden by the same face: the last that hid is
    // tried first. Holding the shape's bounds, it is among the cell's.
    if (lastHider != kNone && nearest > occluders[lastHider].farthest + kDepthMargin &&
        hides(occluders[lastHider])) {
        ++hidden;
        return true;
    }
    for (uint32_t at = cellStart[cell]; at < cellStart[cell + 1]; ++at) {
        const Occluder& o = occluders[cellOccluders[at]];
        if (nearest <= o.farthest + kDepthMargin) break;
        if (hides(o)) {
            lastHider = cellOccluders[at];
            ++hidden;
            return true;
        }
    }
    return false;
}

void GlExecutor::SetHiding(bool on) { impl_->hiding = on; }

uint32_t GlExecutor::HiddenInLastFrame() const { return impl_->hidden; }

}  // namespace platform
