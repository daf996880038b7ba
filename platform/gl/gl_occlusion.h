// What nearer faces hide: the walls' panels of a frame, on the picture, and
// whether a triangle or a line lies wholly within one of them and beyond it
// (gl_occlusion.cpp says why that may be left out).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_clipping.h"
#include "platform/gl/gl_executor.h"

namespace platform::gl {

// A point on the picture, in pixels from its top left corner, and its depth,
// 0 near to 1 far; depth -1 for a point outside the depth range or behind the
// eye.
struct ScreenPoint {
    float x, y, depth;
};
ScreenPoint ScreenOf(const ClipPoint& c);

class Occlusion {
  public:
    // The frame's occluders: its solid unculled strips of two triangles that
    // `mayHide` allows (none when `on` is false).
    void Gather(const FrameRecord& frame, bool on, const std::function<bool(uint32_t)>& mayHide);
    bool Any() const { return !occluders_.empty(); }
    // The picture's points of `cs`, kept for the shapes of the draw it belongs
    // to; only while there are occluders.
    void ProjectPoints(const ClipSpace& cs);
    // Those points by the numbers of `cs` (whose first point is `first`), or
    // null without occluders.
    const ScreenPoint* PointsFrom(uint32_t first) const {
        return occluders_.empty() ? nullptr : screen_.data() - first;
    }
    // Whether the points' shape (a triangle, a line), grown by `margin`
    // pixels, lies within one occluder and beyond it, one whose draw
    // `foldable` says may be drawn in either order with the shape's.
    template <typename Foldable>
    bool Hides(const ScreenPoint* points, int count, float margin, Foldable&& foldable);

  private:
    // A face that hides what lies within it and beyond it: a convex quad (or
    // triangle, its first side twice) on the picture, inside where
    // nx[k] x + ny[k] y >= c[k] for each side k, its bounds, its farthest
    // depth, and its draw. The four sides are kept in one vector each, to be
    // tested at once.
    struct Occluder {
        using Four = float __attribute__((vector_size(16)));
        Four nx, ny, c;
        float x0, y0, x1, y1, farthest;
        uint32_t draw;
    };
    static constexpr uint32_t kNoOccluder = 0xFFFFFFFFu;
    // The occluders listed by the cells of a grid over the picture that their
    // bounds touch: cell c's are cellOccluders_[cellStart_[c] .. cellStart_[c + 1]).
    static constexpr int kCellSize = 16;
    static constexpr int kCellsAcross = (FRAME_WIDTH + kCellSize - 1) / kCellSize;
    static constexpr int kCells = kCellsAcross * ((FRAME_HEIGHT + kCellSize - 1) / kCellSize);
    static int CellOf(float x, float y);  // -1 off the picture
    void Add(const ScreenPoint* q, int n, uint32_t draw);

    std::vector<Occluder> occluders_;
    std::vector<uint32_t> cellStart_, cellFill_, cellOccluders_;
    // The farthest depth of each cell's first (nearest) occluder, 2 for a cell
    // without: a shape no farther than that is looked up no further.
    std::vector<float> cellNearest_;
    std::vector<ScreenPoint> screen_;   // per point of the last ClipSpace projected
    uint32_t lastHider_ = kNoOccluder;  // the occluder that last hid a shape
};

template <typename Foldable>
bool Occlusion::Hides(const ScreenPoint* points, int count, float margin, Foldable&& foldable) {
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
    if (nearest <= cellNearest_[cell] + kDepthMargin) return false;
    auto hides = [&](const Occluder& o) {
        if (x0 < o.x0 || x1 > o.x1 || y0 < o.y0 || y1 > o.y1) return false;
        // Every point on the inner side of all four sides.
        const Occluder::Four least = o.c + margin;
        for (int i = 0; i < count; ++i) {
            const auto in = o.nx * points[i].x + o.ny * points[i].y >= least;
            if ((in[0] & in[1] & in[2] & in[3]) == 0) return false;
        }
        // Only a face that may be drawn in either order with the hidden one.
        return foldable(o.draw);
    };
    // Neighbours are often hidden by the same face: the last that hid is
    // tried first. Holding the shape's bounds, it is among the cell's.
    if (lastHider_ != kNoOccluder && nearest > occluders_[lastHider_].farthest + kDepthMargin &&
        hides(occluders_[lastHider_])) {
        return true;
    }
    for (uint32_t at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at) {
        const Occluder& o = occluders_[cellOccluders_[at]];
        if (nearest <= o.farthest + kDepthMargin) break;
        if (hides(o)) {
            lastHider_ = cellOccluders_[at];
            return true;
        }
    }
    return false;
}

}  // namespace platform::gl
