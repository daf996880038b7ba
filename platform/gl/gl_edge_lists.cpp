// Edge lists of the large indexed meshes: every edge once with the triangles
// beside it, and the wireframe of such a mesh drawn as one list of lines.
#include "platform/gl/gl_edge_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

using gl::FacingOf;
using gl::kDepthUnit;

namespace gl {

EdgeLists::~EdgeLists() {
    for (EdgeList& e : lists_) {
        glDeleteBuffers(1, &e.faceBuffer);
        glDeleteBuffers(1, &e.sharedBuffer);
    }
}

EdgeList& EdgeLists::Of(const DrawCall& d, uint64_t frame) {
    for (EdgeList& e : lists_) {
        if (e.indexBufferId == d.indices->Id() && e.version == d.indices->Version() &&
            e.startIndex == d.startIndex && e.triangles == d.primitiveCount &&
            e.baseVertex == d.startVertex) {
            e.lastFrame = frame;
            return e;
        }
    }
    // Built once per index buffer version: sort every triangle side by its
    // two corners, and pair the sides that meet.
    if (lists_.size() >= 8) {
        auto oldest = std::min_element(
            lists_.begin(), lists_.end(),
            [](const EdgeList& a, const EdgeList& b) { return a.lastFrame < b.lastFrame; });
        glDeleteBuffers(1, &oldest->faceBuffer);
        glDeleteBuffers(1, &oldest->sharedBuffer);
        lists_.erase(oldest);
    }
    EdgeList& e = lists_.emplace_back();
    e.indexBufferId = d.indices->Id();
    e.version = d.indices->Version();
    e.startIndex = d.startIndex;
    e.triangles = d.primitiveCount;
    e.baseVertex = d.startVertex;
    e.lastFrame = frame;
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

bool ColourCorners(const EdgeList& e, std::vector<uint8_t>* colours) {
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

}  // namespace gl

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
    const ClipPoint* points = cs.points.data() - cs.first;
    const uint8_t* outside = cs.outside.data() - cs.first;

    // Facing from the sign of the homogeneous determinant, which holds for
    // triangles reaching behind the eye too; the depth slope from the plane
    // z = A x + B y + C w through the three corners. A triangle wholly beyond
    // one clip plane counts as culled: its sides are out of view too.
    const uint32_t cullMode = frame.StateOf(d).cullMode;
    slopes.resize(e.triangles);
    for (uint32_t t = 0; t < e.triangles; ++t) {
        const uint32_t* corner = &e.corners[t * 3];
        if ((outside[corner[0]] & outside[corner[1]] & outside[corner[2]]) != 0) {
            slopes[t] = -1.0f;
            continue;
        }
        const ClipPoint& a = points[corner[0]];
        const ClipPoint& b = points[corner[1]];
        const ClipPoint& c = points[corner[2]];
        const float det = FacingOf(a, b, c);
        const bool kept = cullMode == CULL_CCW  ? det < 0.0f
                          : cullMode == CULL_CW ? det > 0.0f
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
    state.Apply(frame, d, 0);
    SendLines(edgeVertices);
}

// Draws `vertices` (x, y, z and the depth nudge a vertex, two a line) as lines
// through the line stream, with the states already applied.
void GlExecutor::Impl::SendLines(const std::vector<float>& vertices) {
    glBindVertexArray(edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size() / 4));
    glBindVertexArray(vao);
    arrayBuffer = 0;  // the binding point now holds the line stream
}

}  // namespace platform

namespace platform {

namespace {

struct Point3 {
    double x, y, z;
};

Point3 Minus(const Point3& a, const Point3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Length(const Point3& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Six times the signed volume of a b c d: its sign tells on which side of the
// plane through a, b and c the point d lies. `clear` says whether d lies off
// that plane by more than `share` of the largest volume such sides can span.
double SideOf(const Point3& a, const Point3& b, const Point3& c, const Point3& d, double share,
              bool* clear) {
    const Point3 u = Minus(b, a), v = Minus(c, a), w = Minus(d, a);
    const double side = u.x * (v.y * w.z - v.z * w.y) - u.y * (v.x * w.z - v.z * w.x) +
                        u.z * (v.x * w.y - v.y * w.x);
    *clear = std::fabs(side) > share * Length(u) * Length(v) * Length(w);
    return side;
}

// Where the eye is in a mesh's own space: the point that world then view
// take to the origin. False where the two do not keep w (not affine) or
// flatten space.
bool EyeOf(const Matrix& world, const Matrix& view, Point3* eye) {
    const Matrix m = MatrixMultiply(world, view);
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f)
        return false;
    // Row vectors: p R + t = 0, so p = -t R^-1, R^-1 = adj(R) / det(R).
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m.m[i][j];
    double adj[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            adj[i][j] = r[i1][j1] * r[i2][j2] - r[i1][j2] * r[i2][j1];
        }
    const double det = r[0][0] * adj[0][0] + r[0][1] * adj[1][0] + r[0][2] * adj[2][0];
    if (!(std::fabs(det) > 1e-12)) return false;
    const double t[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
    double p[3];
    for (int j = 0; j < 3; ++j)
        p[j] = -(t[0] * adj[0][j] + t[1] * adj[1][j] + t[2] * adj[2][j]) / det;
    *eye = {p[0], p[1], p[2]};
    return true;
}

}  // namespace

// The edges of a mesh drawn with its outlines that have a shown triangle on
// one side only, or triangles facing opposite ways on the two: the mesh's
// rim and its silhouette, where the surface folds away from the eye. Its faces draw the half
// of such an edge that lies on them; the other half lies beyond the mesh, so
// these edges are drawn as lines too, at their true depth. An edge with both
// ends beyond one clip plane (`outside`, by vertex) shows nothing and is left
// out, and so is the floor of a fold that opens towards the eye: where a
// shown triangle meets one turned away from the eye whose free corner lies
// on the eye's side of the shown one's plane (a valley whose near slope falls
// away out of sight), the line of sight to the edge runs under the surface
// just before it, so for an eye above the surface, as over the arena's
// ground, a nearer part of it covers the edge (but for a stray pixel at the
// covering crest). Only where the two triangles are wound alike (the edge
// runs opposite ways in them) and clearly fold.
void gl::OutlinedFaces::ListSilhouettes(const FrameRecord& frame, const DrawCall& d,
                                        const DrawCall& wire, const EdgeList& e,
                                        const ClipSpace& cs, FaceContext& ctx,
                                        std::vector<float>& edgeVertices) const {
    const uint8_t* outside = cs.outside.data() - cs.first;
    const uint8_t* vertexBytes = d.vertices->Data();
    const uint32_t wireIndex = static_cast<uint32_t>(&wire - frame.draws.data());
    const ScreenPoint* screenAt = ctx.occlusion.PointsFrom(cs.first);
    Point3 eye{};
    const bool folds = ctx.hiding && EyeOf(frame.matrices[d.world], frame.matrices[d.view], &eye);
    auto at = [&](uint32_t v) {
        float xyz[3];
        std::memcpy(xyz, vertexBytes + static_cast<size_t>(v) * d.stride, sizeof xyz);
        return Point3{xyz[0], xyz[1], xyz[2]};
    };
    auto freeCorner = [&](uint32_t t, uint32_t a, uint32_t b) {
        const uint32_t* c = &e.corners[t * 3];
        return c[0] != a && c[0] != b ? c[0] : c[1] != a && c[1] != b ? c[1] : c[2];
    };
    // Whether the triangle's corners run from a to b (a side of a surface
    // wound one way all over runs the other way in the triangle beyond it).
    auto runs = [&](uint32_t t, uint32_t a, uint32_t b) {
        const uint32_t* c = &e.corners[t * 3];
        return (c[0] == a && c[1] == b) || (c[1] == a && c[2] == b) || (c[2] == a && c[0] == b);
    };
    // Whether the edge a b between a shown triangle and one not shown is
    // the floor of a valley behind its crest, as above.
    auto valleyFloor = [&](uint32_t a, uint32_t b, uint32_t shown, uint32_t away) {
        const uint32_t* c = &e.corners[away * 3];
        // Not shown and not wholly outside the picture: turned away.
        if (runs(shown, a, b) == runs(away, a, b) ||
            (outside[c[0]] & outside[c[1]] & outside[c[2]]) != 0)
            return false;
        const Point3 pa = at(a), pb = at(b), pc = at(freeCorner(shown, a, b));
        bool foldClear = false, eyeClear = false;
        const double across = SideOf(pa, pb, pc, at(freeCorner(away, a, b)), 1e-9, &foldClear);
        const double toEye = SideOf(pa, pb, pc, eye, 1e-6, &eyeClear);
        return foldClear && eyeClear && across * toEye > 0.0;
    };

    edgeVertices.clear();
    for (size_t i = 0; i < e.edges.size(); i += 4) {
        const uint32_t a = e.edges[i], b = e.edges[i + 1];
        const uint32_t t1 = e.edges[i + 2], t2 = e.edges[i + 3];
        const uint8_t first = keptTriangle_[t1];
        const uint8_t second = t2 == kNone ? 0 : keptTriangle_[t2];
        if (first == second || (outside[a] & outside[b]) != 0) continue;
        if (folds && t2 != kNone && (first == 0 || second == 0) &&
            valleyFloor(a, b, first != 0 ? t1 : t2, first != 0 ? t2 : t1)) {
            ++ctx.hidden;
            continue;
        }
        if (ctx.occlusion.Any()) {
            const ScreenPoint s[2] = {screenAt[a], screenAt[b]};
            if (ctx.Hidden(s, 2, kLineMargin, wireIndex, wireIndex)) continue;
        }
        for (const uint32_t v : {a, b}) {
            float xyz[3];
            std::memcpy(xyz, vertexBytes + static_cast<size_t>(v) * d.stride, sizeof xyz);
            edgeVertices.insert(edgeVertices.end(), {xyz[0], xyz[1], xyz[2], 0.0f});
        }
    }
}

}  // namespace platform
