// The run of draws waiting to go out to the GPU as one call: which draws it
// holds and how they are drawn together, as one multi-draw, as one list
// where they are strips, or moved to world space as one where they differ
// only in their world matrix. Runs of outlined faces are gathered here too
// and drawn by the executor's outlined faces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_occlusion.h"
#include "platform/gl/gl_outline_plan.h"
#include "platform/gl/gl_state_cache.h"

namespace platform::gl {

// What drawing a run takes from the rest of the frame: the pipeline's state,
// the buffers bound for the plain program's draws (a run rebinds them), its
// vertex array, the stream a world run goes out through, and what nearer
// faces hide with the count of what they did.
// Whether the points' shape (a triangle, a line), grown by `margin` pixels,
// lies within a nearer face and beyond it, one that the draws first to last
// may be drawn with in either order; counted in `hidden` if so.
inline bool HiddenBehindNearer(Occlusion& occlusion, const OutlinePlan& plan,
                               const ScreenPoint* points, int count, float margin, uint32_t first,
                               uint32_t last, uint32_t& hidden) {
    if (!occlusion.Hides(points, count, margin, [&](uint32_t draw) {
            return plan.Foldable(first, draw) && plan.Foldable(last, draw);
        }))
        return false;
    ++hidden;
    return true;
}

struct RunContext {
    StateCache& state;
    GLuint& arrayBuffer;
    GLuint& elementBuffer;
    GLuint vao, streamVao, streamBuffer;
    Occlusion& occlusion;
    const OutlinePlan& plan;
    bool hiding;
    uint32_t& hidden;
};

class Batcher {
  public:
    // Kinds of run beyond the plain one: small triangle draws that differ
    // only in their world matrix, drawn as one from a stream moved to world
    // space on the processor; and small faces carrying the outlines of line
    // draws over them.
    enum class Kind : uint8_t { Plain, World, Outlined };

    Batcher() = default;
    Batcher(const Batcher&) = delete;
    Batcher& operator=(const Batcher&) = delete;
    ~Batcher();

    // Whether a run is waiting, and its first draw, kind and line nudge.
    bool Open() const { return first_ != nullptr; }
    const DrawCall& First() const { return *first_; }
    Kind RunKind() const { return kind_; }
    // The frame's numbers of the run's draws, in order.
    const std::vector<uint32_t>& Draws() const { return draws_; }

    // Whether `d`, of `kind` and nudged by `lineOffset`, joins the waiting
    // run, a plain run becoming a world run where that is what it takes;
    // false when the run is to be drawn first.
    bool Joins(const FrameRecord& frame, const DrawCall& d, Kind kind, int8_t lineOffset);
    // Draw `index` into the run, `count` vertices from `startVertex`, or
    // `count` indices from `startIndex` onto that base vertex; the first of
    // a run opens it with its kind and nudge.
    void AddArrays(uint32_t index, uint32_t count, uint32_t startVertex);
    void AddIndexed(uint32_t index, uint32_t count, uint32_t startIndex, uint32_t startVertex);
    void Start(const DrawCall& d, Kind kind, int8_t lineOffset);
    // Draws the waiting run, but an outlined one, which is the caller's to draw.
    void Draw(const FrameRecord& frame, RunContext& ctx);
    // Empties the run.
    void Close();

  private:
    void DrawWorldRun(const FrameRecord& frame, RunContext& ctx);
    void DrawStripsAsList(const FrameRecord& frame, RunContext& ctx);
    // The line segments of a run of strips already listed.
    void StartLineSet();
    bool AddToLineSet(uint32_t firstEnd);  // false: the same segment is there

    const DrawCall* first_ = nullptr;
    int8_t offset_ = 0;
    Kind kind_ = Kind::Plain;
    // The run's draws and their arrays (kept, so a frame allocates nothing
    // once they have grown).
    std::vector<uint32_t> draws_;
    std::vector<GLint> firsts_, baseVertices_;
    std::vector<GLsizei> counts_;
    std::vector<const void*> offsets_;
    std::vector<uint32_t> stripIndices_;
    std::vector<uint32_t> lineSet_;
    std::vector<float> worldVertices_;
    GLuint stripIndexBuffer_ = 0;
};

}  // namespace platform::gl
