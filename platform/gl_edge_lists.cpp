// Edge lists of the large indexed meshes: every edge once with the triangles
// beside it, and the wireframe of such a mesh drawn as one list of lines.
#include "platform/gl_executor_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

using gl::FacingOf;
using gl::kDepthUnit;

EdgeList& GlExecutor::Impl::EdgesOf(const DrawCall& d) {
    for (EdgeList& e : edgeLists) {
        if (e.indexBufferId == d.indices->Id() && e.version == d.indices->Version() &&
            e.startIndex == d.startIndex && e.triangles == d.primitiveCount &&
            e.baseVertex == d.startVertex) {
            e.lastFrame = frameNumber;
            return e;
        }
    }
    // Built once per index buffer version: sort every triangle side by its
    // two corners, and pair the sides that meet.
    if (edgeLists.size() >= 8) {
        auto oldest = std::min_element(
            edgeLists.begin(), edgeLists.end(),
            [](const EdgeList& a, const EdgeList& b) { return a.lastFrame < b.lastFrame; });
        glDeleteBuffers(1, &oldest->faceBuffer);
        glDeleteBuffers(1, &oldest->sharedBuffer);
        edgeLists.erase(oldest);
    }
    EdgeList& e = edgeLists.emplace_back();
    e.indexBufferId = d.indices->Id();
    e.version = d.indices->Version();
    e.startIndex = d.startIndex;
    e.triangles = d.primitiveCount;
    e.baseVertex = d.startVertex;
    e.lastFrame = frameNumber;
    e.corners.resize(static_cast<size_t>(d.primitiveCount) * 3);
    const uint8_t* bytes = d.indices->Data() + static_cast<size_t>(d.startIndex) * 2;
    for (size_t i = 0; i < e.corners.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, bytes + i * 2, 2);
        e.corners[i] = v + d.startVertex;
        e.lastVertex = std::max(e.lastVertex, e.corners[i]);
    }
    struct Side {
        uint32_t a, b, triangle;
    };
    std::vector<Side> sides;
    sides.reserve(e.corners.size());
    for (uint32_t t = 0; t < d.primitiveCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = e.corners[t * 3 + k], v = e.corners[t * 3 + (k + 1) % 3];
            if (u != v) sides.push_back({std::min(u, v), std::max(u, v), t});
        }
    std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) {
        return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.triangle < y.triangle;
    });
    for (size_t i = 0; i < sides.size();) {
        size_t j = i + 1;
        while (j < sides.size() && sides[j].a == sides[i].a && sides[j].b == sides[i].b) ++j;
        // A side shared by more than two triangles is drawn once for each pair.
        for (size_t k = i; k < j; k += 2)
            e.edges.insert(e.edges.end(), {sides[k].a, sides[k].b, sides[k].triangle,
                                           k + 1 < j ? sides[k + 1].triangle : kNone});
        i = j;
    }
    return e;
}

bool gl::ColourCorners(const EdgeList& e, std::vector<uint8_t>* colours) {
    constexpr uint8_t kBlank = 3;
    colours->assign(static_cast<size_t>(e.lastVertex - e.baseVertex) + 1, kBlank);
    if (e.triangles == 0) return false;
    // Each triangle's neighbours across its sides (where a side is shared by
    // more than two, the first three).
    std::vector<uint32_t> beside(static_cast<size_t>(e.triangles) * 3, kNone);
    for (size_t i = 0; i < e.edges.size(); i += 4) {
        const uint32_t t = e.edges[i + 2], u = e.edges[i + 3];
        if (u == kNone) continue;
        for (const auto& [from, to] : {std::pair{t, u}, std::pair{u, t}}) {
            uint32_t* slot = &beside[static_cast<size_t>(from) * 3];
            int k = 0;
            while (k < 3 && slot[k] != kNone) ++k;
            if (k < 3) slot[k] = to;
        }
    }
    // Outwards from each triangle not yet reached: a triangle reached takes
    // the colours its corners have so far, and gives the others the ones
    // left. Once a triangle's corners are coloured they stay so, and apart:
    // every triangle is reached, so each ends with three colours or none do.
    std::vector<uint8_t> reached(e.triangles, 0);
    std::vector<uint32_t> queue;
    for (uint32_t seed = 0; seed < e.triangles; ++seed) {
        if (reached[seed]) continue;
        reached[seed] = 1;
        queue.assign(1, seed);
        for (size_t q = 0; q < queue.size(); ++q) {
            const uint32_t t = queue[q];
            uint8_t* c[3];
            bool used[kBlank + 1] = {};
            const uint32_t* corner = &e.corners[t * 3];
            if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
                return false;
            for (int k = 0; k < 3; ++k) {
                c[k] = &(*colours)[corner[k] - e.baseVertex];
                if (*c[k] != kBlank && used[*c[k]]) return false;
                used[*c[k]] = true;
            }
            for (int k = 0; k < 3; ++k) {
                if (*c[k] != kBlank) continue;
                uint8_t free = 0;
                while (used[free]) ++free;
                *c[k] = free;
                used[free] = true;
            }
            for (int k = 0; k < 3; ++k) {
                const uint32_t n = beside[static_cast<size_t>(t) * 3 + k];
                if (n != kNone && !reached[n]) reached[n] = 1, queue.push_back(n);
            }
        }
    }
    return true;
}

// The wireframe of a large mesh as one list of lines: every edge that borders
// a triangle the culling keeps, drawn once, nudged in depth like the polygon
// offset that the smaller wireframes get (the steepest depth slope of the kept
// triangles beside it, plus one unit). The same lines as three for every
// triangle, but half as many for the rasterizer to set up.
void GlExecutor::Impl::DrawEdges(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset) {
    const EdgeList& e = EdgesOf(d);
    const uint8_t* vertexBytes = d.vertices->Data();
    auto position = [&](uint32_t n) {
        float xyz[3];
        std::memcpy(xyz, vertexBytes + static_cast<size_t>(n) * d.stride, sizeof xyz);
        return ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f};
    };
    const ClipSpace& cs = ClipOf(frame, d, e.lastVertex);
    const ClipPoint* clip = cs.points.data() - cs.first;
    const uint8_t* outside = cs.outside.data() - cs.first;

    // Facing from the sign of the homogeneous determinant, which holds for
    // triangles reaching behind the eye too; the depth slope from the plane
    // z = A x + B y + C w through the three corners. A triangle wholly beyond
    // one clip plane counts as culled: its sides are out of view too.
    slopes.resize(e.triangles);
    for (uint32_t t = 0; t < e.triangles; ++t) {
        const uint32_t* corner = &e.corners[t * 3];
        if ((outside[corner[0]] & outside[corner[1]] & outside[corner[2]]) != 0) {
            slopes[t] = -1.0f;
            continue;
        }
        const ClipPoint& a = clip[corner[0]];
        const ClipPoint& b = clip[corner[1]];
        const ClipPoint& c = clip[corner[2]];
        const float det = FacingOf(a, b, c);
        const bool kept = d.cullMode == CULL_CCW  ? det < 0.0f
                          : d.cullMode == CULL_CW ? det > 0.0f
                                                  : true;
        if (!kept) {
            slopes[t] = -1.0f;
            continue;
        }
        if (det == 0.0f) {
            slopes[t] = 0.0f;
            continue;
        }
        const float detA = a.z * (b.y * c.w - b.w * c.y) - a.y * (b.z * c.w - b.w * c.z) +
                           a.w * (b.z * c.y - b.y * c.z);
        const float detB = a.x * (b.z * c.w - b.w * c.z) - a.z * (b.x * c.w - b.w * c.x) +
                           a.w * (b.x * c.z - b.z * c.x);
        slopes[t] = std::max(std::fabs(detA / det) * (2.0f / FRAME_WIDTH),
                             std::fabs(detB / det) * (2.0f / FRAME_HEIGHT));
    }

    edgeVertices.clear();
    for (size_t i = 0; i < e.edges.size(); i += 4) {
        const float s0 = slopes[e.edges[i + 2]];
        const float s1 = e.edges[i + 3] == kNone ? -1.0f : slopes[e.edges[i + 3]];
        const float slope = std::max(s0, s1);
        if (slope < 0.0f) continue;  // both sides culled
        const float nudge = lineOffset * (slope + kDepthUnit);
        for (int k = 0; k < 2; ++k) {
            const ClipPoint q = position(e.edges[i + k]);
            edgeVertices.insert(edgeVertices.end(), {q.x, q.y, q.z, nudge});
        }
    }
    DrawEdgeVertices(frame, d);
}

// Sends the lines gathered in edgeVertices (x, y, z and the depth nudge a
// vertex) with the states of `d`.
void GlExecutor::Impl::DrawEdgeVertices(const FrameRecord& frame, const DrawCall& d) {
    if (edgeVertices.empty()) return;
    ApplyState(frame, d, 0);
    glBindVertexArray(edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(edgeVertices.size() * sizeof(float)),
                 edgeVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(edgeVertices.size() / 4));
    glBindVertexArray(vao);
    arrayBuffer = 0;  // the binding point now holds the line stream
}

}  // namespace platform

namespace platform {

// The edges of a mesh drawn with its outlines that have a shown triangle on
// one side only, or triangles facing opposite ways on the two: the mesh's
// rim and its silhouette, where the surface folds away from the eye. Its faces draw the half
// of such an edge that lies on them; the other half lies beyond the mesh, so
// these edges are drawn as lines too, at their true depth. An edge with both
// ends beyond one clip plane (`outside`, by vertex) shows nothing and is left
// out.
void GlExecutor::Impl::DrawSilhouettes(const FrameRecord& frame, const DrawCall& d,
                                       const DrawCall& wire, const uint8_t* outside) {
    const EdgeList& e = EdgesOf(d);
    const uint8_t* vertexBytes = d.vertices->Data();
    const uint32_t wireIndex = static_cast<uint32_t>(&wire - frame.draws.data());
    const ScreenPoint* screenAt = occluders.empty() ? nullptr : screen.data() - clip.first;
    edgeVertices.clear();
    for (size_t i = 0; i < e.edges.size(); i += 4) {
        const uint8_t first = keptTriangle[e.edges[i + 2]];
        const uint8_t second = e.edges[i + 3] == kNone ? 0 : keptTriangle[e.edges[i + 3]];
        if (first == second || (outside[e.edges[i]] & outside[e.edges[i + 1]]) != 0) continue;
        if (!occluders.empty()) {
            const ScreenPoint s[2] = {screenAt[e.edges[i]], screenAt[e.edges[i + 1]]};
            if (Hidden(frame, s, 2, kLineMargin, wireIndex, wireIndex)) continue;
        }
        for (int k = 0; k < 2; ++k) {
            float xyz[3];
            std::memcpy(xyz, vertexBytes + static_cast<size_t>(e.edges[i + k]) * d.stride,
                        sizeof xyz);
            edgeVertices.insert(edgeVertices.end(), {xyz[0], xyz[1], xyz[2], 0.0f});
        }
    }
    DrawEdgeVertices(frame, wire);
}

}  // namespace platform
