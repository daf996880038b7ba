// How a wireframe draw's depth is nudged so that an outline over its own face
// shows whole and one under a later face stays covered.
#include "platform/gl/gl_line_depth.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

namespace gl {

// The same triangles in the same place: a wireframe draw and a solid draw of
// one object.
bool SameGeometry(const FrameRecord& frame, const DrawCall& a, const DrawCall& b) {
    if (a.primitive != b.primitive || a.indexed != b.indexed || a.vertices != b.vertices ||
        a.stride != b.stride || a.startVertex != b.startVertex ||
        a.primitiveCount != b.primitiveCount)
        return false;
    if (a.indexed && (a.indices != b.indices || a.startIndex != b.startIndex)) return false;
    const uint32_t ma[3] = {a.world, a.view, a.projection}, mb[3] = {b.world, b.view, b.projection};
    for (int i = 0; i < 3; ++i)
        if (ma[i] != mb[i] &&
            std::memcmp(&frame.matrices[ma[i]], &frame.matrices[mb[i]], sizeof(Matrix)) != 0)
            return false;
    return true;
}

}  // namespace gl

namespace {

bool IsTriangles(const DrawCall& d) {
    return d.primitive != PrimitiveType::LineStrip;
}

}  // namespace

using gl::SameGeometry;

// A triangle's edges drawn as lines take their depth along the edge, while the
// filled triangle's pixels beside it take the plane's: at equal depth either
// may win, and an outline drawn over its own face comes out dashed. The game
// relies on the face's depth for both: edges drawn after their face show
// whole, edges drawn before it are covered. So a wireframe draw of the same
// triangles as a solid draw earlier in the frame is pulled towards the eye by
// a pixel's depth slope, and one with its solid draw still to come is pushed
// away as much.
namespace gl {

void LineDepth::Plan(const FrameRecord& frame) {
    offsets_.assign(frame.draws.size(), 0);
    solidDraws_.clear();
    bool anyWireframe = false;
    for (uint32_t i = 0; i < frame.draws.size(); ++i) {
        const DrawCall& d = frame.draws[i];
        if (!IsTriangles(d) || d.vertices == nullptr) continue;
        if (frame.StateOf(d).fillMode == FILL_WIREFRAME)
            anyWireframe = true;
        else
            solidDraws_.push_back(i);
    }
    if (!anyWireframe || solidDraws_.empty()) return;
    auto byBuffer = [&](uint32_t a, uint32_t b) {
        const VertexBuffer* va = frame.draws[a].vertices;
        const VertexBuffer* vb = frame.draws[b].vertices;
        return va != vb ? std::less<const VertexBuffer*>()(va, vb) : a < b;
    };
    std::sort(solidDraws_.begin(), solidDraws_.end(), byBuffer);
    for (uint32_t i = 0; i < frame.draws.size(); ++i) {
        const DrawCall& d = frame.draws[i];
        if (!IsTriangles(d) || frame.StateOf(d).fillMode != FILL_WIREFRAME || d.vertices == nullptr)
            continue;
        auto it =
            std::lower_bound(solidDraws_.begin(), solidDraws_.end(), 0u, [&](uint32_t j, uint32_t) {
                return std::less<const VertexBuffer*>()(frame.draws[j].vertices, d.vertices);
            });
        int8_t sign = 0;
        for (; it != solidDraws_.end() && frame.draws[*it].vertices == d.vertices; ++it) {
            if (!SameGeometry(frame, d, frame.draws[*it])) continue;
            if (*it < i) {
                sign = -1;
                break;
            }
            sign = 1;  // drawn later; an earlier one still wins
        }
        offsets_[i] = sign;
    }
}

}  // namespace gl

}  // namespace platform
