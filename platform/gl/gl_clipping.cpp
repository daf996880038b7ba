// Clipping on the processor: the large meshes' corners in clip space, shared by
// their solid and wireframe draws, and the solid draw without the triangles
// that cannot show.
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

using gl::FacingOf;
using gl::OutsideOf;
using gl::Times;

const ClipSpace& GlExecutor::Impl::ClipOf(const FrameRecord& frame, const DrawCall& d,
                                          uint32_t lastVertex) {
    const Matrix& w = frame.matrices[d.world];
    const Matrix& v = frame.matrices[d.view];
    const Matrix& p = frame.matrices[d.projection];
    ClipSpace& c = clip;
    if (c.vertexId == d.vertices->Id() && c.vertexVersion == d.vertices->Version() &&
        c.stride == d.stride && c.first <= d.startVertex && lastVertex <= c.last &&
        !c.points.empty() && std::memcmp(&c.world, &w, sizeof w) == 0 &&
        std::memcmp(&c.view, &v, sizeof v) == 0 && std::memcmp(&c.projection, &p, sizeof p) == 0)
        return c;
    c.vertexId = d.vertices->Id();
    c.vertexVersion = d.vertices->Version();
    c.stride = d.stride;
    c.first = d.startVertex;
    c.last = lastVertex;
    c.world = w;
    c.view = v;
    c.projection = p;
    const size_t n = static_cast<size_t>(lastVertex - d.startVertex) + 1;
    c.points.resize(n);
    c.outside.resize(n);
    const uint8_t* bytes = d.vertices->Data() + static_cast<size_t>(d.startVertex) * d.stride;
    for (size_t i = 0; i < n; ++i) {
        float xyz[3];
        std::memcpy(xyz, bytes + i * d.stride, sizeof xyz);
        c.points[i] = Times(Times(Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, w), v), p);
        c.outside[i] = OutsideOf(c.points[i]);
    }
    return c;
}

// A large solid mesh without the triangles that cannot show: those wholly
// beyond one clip plane, and, when all their corners are in front of the eye,
// those that the culling would remove anyway. The rest go out whole and in
// their order, so the picture is the one of the whole draw; the rasterizer is
// spared setting up the others.
void GlExecutor::Impl::DrawCulled(const FrameRecord& frame, const DrawCall& d, GpuBuffer* vb,
                                  int8_t lineOffset) {
    const EdgeList& e = EdgesOf(d);
    const ClipSpace& cs = ClipOf(frame, d, e.lastVertex);
    const ClipPoint* clipAt = cs.points.data() - cs.first;
    const uint8_t* outside = cs.outside.data() - cs.first;
    const uint32_t cullMode = frame.StateOf(d).cullMode;
    const bool cullCcw = cullMode == CULL_CCW, cullCw = cullMode == CULL_CW;
    keptIndices.clear();
    for (uint32_t t = 0; t < e.triangles; ++t) {
        const uint32_t* corner = &e.corners[t * 3];
        const uint8_t oa = outside[corner[0]], ob = outside[corner[1]], oc = outside[corner[2]];
        if ((oa & ob & oc) != 0) continue;
        if ((cullCcw || cullCw) && ((oa | ob | oc) & 16) == 0) {
            const ClipPoint& a = clipAt[corner[0]];
            const ClipPoint& b = clipAt[corner[1]];
            const ClipPoint& c = clipAt[corner[2]];
            // In front of the near plane every w is positive.
            if (a.w > 0.0f && b.w > 0.0f && c.w > 0.0f) {
                const float det = FacingOf(a, b, c);
                if (cullCcw ? det > 0.0f : det < 0.0f) continue;
            }
        }
        for (int k = 0; k < 3; ++k)
            keptIndices.push_back(static_cast<uint16_t>(corner[k] - d.startVertex));
    }
    if (keptIndices.empty()) return;
    state.Apply(frame, d, lineOffset);
    if (vb->name != arrayBuffer || d.stride != stride) {
        glBindBuffer(GL_ARRAY_BUFFER, vb->name);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(d.stride), nullptr);
        arrayBuffer = vb->name;
        stride = d.stride;
    }
    if (keptIndexBuffer == 0) glGenBuffers(1, &keptIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, keptIndexBuffer);
    elementBuffer = keptIndexBuffer;
    // A new store each time: the rasterizer may still read the last one.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(keptIndices.size() * sizeof(uint16_t)), keptIndices.data(),
                 GL_STREAM_DRAW);
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(keptIndices.size()),
                             GL_UNSIGNED_SHORT, nullptr, static_cast<GLint>(d.startVertex));
}

// A large solid mesh and its wireframe in one pass (the outlined faces, below), then
// its silhouette edges as lines. Rasterizing is started after the lines.
void GlExecutor::Impl::DrawLitMesh(const FrameRecord& frame, const DrawCall& d,
                                   const DrawCall& wire) {
    EdgeList& e = EdgesOf(d);
    const ClipSpace& cs = ClipOf(frame, d, e.lastVertex);
    gl::FaceContext ctx = FacesContext();
    faces.DrawLitMesh(frame, d, wire, e, cs, ctx);
    faces.ListSilhouettes(frame, d, wire, e, cs, ctx, edgeVertices);
    DrawEdgeVertices(frame, wire);
    glFlush();
}

void GlExecutor::SetSharedCorners(bool on) {
    impl_->sharing = on;
}

uint32_t GlExecutor::SharedInLastFrame() const {
    return impl_->shared;
}

}  // namespace platform

namespace platform::gl {

// A large solid mesh and its wireframe in one pass: the faces that may show
// go out as DrawCulled sends them, but from the mesh's triangles with their
// corners apart, so that each face draws its own edges (see gl_outlines.cpp);
// then the silhouette edges as lines. Rasterizing is started after each half
// of the faces and after the lines, while the rest is handed over.
void OutlinedFaces::DrawLitMesh(const FrameRecord& frame, const DrawCall& d, const DrawCall& wire,
                                EdgeList& e, const ClipSpace& cs, FaceContext& ctx) {
    const ClipPoint* clipAt = cs.points.data() - cs.first;
    const uint8_t* outside = cs.outside.data() - cs.first;
    const uint32_t cullMode = frame.StateOf(d).cullMode;
    const bool cullCcw = cullMode == CULL_CCW, cullCw = cullMode == CULL_CW;
    const uint32_t solidIndex = static_cast<uint32_t>(&d - frame.draws.data());
    const uint32_t wireIndex = static_cast<uint32_t>(&wire - frame.draws.data());
    ctx.occlusion.ProjectPoints(cs);
    const ScreenPoint* screenAt = ctx.occlusion.PointsFrom(cs.first);
    keptTriangle_.assign(e.triangles, 0);
    faceIndices_.clear();
    exactIndices_.clear();
    linearIndices_.clear();
    sharedIndices_.clear();
    BuildFaceBuffers(d, e, ctx);
    for (uint32_t t = 0; t < e.triangles; ++t) {
        const uint32_t* corner = &e.corners[t * 3];
        const uint8_t oa = outside[corner[0]], ob = outside[corner[1]], oc = outside[corner[2]];
        if ((oa & ob & oc) != 0) continue;
        const ClipPoint& a = clipAt[corner[0]];
        const ClipPoint& b = clipAt[corner[1]];
        const ClipPoint& c = clipAt[corner[2]];
        const float det = FacingOf(a, b, c);
        // Shown or not as the wireframe judges it, and which way it faces
        // (1 one way, 2 the other), for the silhouette; what goes to the
        // rasterizer as DrawCulled judges it.
        const bool shown = cullCcw ? det < 0.0f : cullCw ? det > 0.0f : true;
        keptTriangle_[t] = shown ? (det < 0.0f ? 1 : 2) : 0;
        if ((cullCcw || cullCw) && ((oa | ob | oc) & 16) == 0 && a.w > 0.0f && b.w > 0.0f &&
            c.w > 0.0f && (cullCcw ? det > 0.0f : det < 0.0f))
            continue;
        // Those reaching behind the eye go through the exact variant; those
        // wholly within the picture share their corners where the mesh is
        // coloured (the rasterizer cuts none of them, and a cut would carry
        // screen-linear weights wrongly); the rest have corners of their own.
        const bool behind = gl::Behind(a) || gl::Behind(b) || gl::Behind(c);
        if (!behind && ctx.occlusion.Any()) {
            const ScreenPoint s[3] = {screenAt[corner[0]], screenAt[corner[1]],
                                      screenAt[corner[2]]};
            if (ctx.Hidden(s, 3, kTriangleMargin, solidIndex, wireIndex)) continue;
        }
        if (e.coloured && ctx.sharing && (oa | ob | oc) == 0) {
            for (int k = 0; k < 3; ++k)
                sharedIndices_.push_back(static_cast<uint16_t>(corner[k] - d.startVertex));
            continue;
        }
        std::vector<uint32_t>& list = FaceListFor(behind, (oa | ob | oc) == 0, ctx);
        list.insert(list.end(), {t * 3, t * 3 + 1, t * 3 + 2});
    }
    ctx.shared += static_cast<uint32_t>(sharedIndices_.size() / 3);

    if (!FaceListsEmpty() || !sharedIndices_.empty()) {
        ctx.state.Apply(frame, d, 0);
        float outline[4];
        gl::ColourOf(frame, wire, outline);
        outline[3] = 1.0f;
        glVertexAttrib4fv(4, outline);
        if (!sharedIndices_.empty()) DrawSharedFaces(frame, d, e, ctx);
        if (!FaceListsEmpty()) {
            glBindVertexArray(arrays_.mesh);
            glBindBuffer(GL_ARRAY_BUFFER, e.faceBuffer);
            SetFaceLayout(kMeshCorner, false);
            DrawFaceLists(frame, d, static_cast<uint64_t>(e.triangles) * 3 <= 65536,
                          sharedIndices_.empty(), ctx);
        }
        ctx.arrayBuffer = 0;
        glFlush();
    }
}

// The buffers a large mesh is drawn with its outlines from, made again when
// its vertices change: its triangles with their corners apart, and its
// coloured vertices where it can be coloured.
void OutlinedFaces::BuildFaceBuffers(const DrawCall& d, EdgeList& e, const FaceContext& ctx) {
    if (e.faceBuffer == 0 || e.faceVertexId != d.vertices->Id() ||
        e.faceVertexVersion != d.vertices->Version()) {
        std::vector<uint8_t> corners(static_cast<size_t>(e.triangles) * 3 * kMeshCorner);
        const uint8_t* bytes = d.vertices->Data();
        for (size_t i = 0; i < e.corners.size(); ++i) {
            uint8_t* out = corners.data() + i * kMeshCorner;
            const size_t k = i % 3, t0 = i - k;
            for (size_t n = 0; n < 3; ++n)
                std::memcpy(out + 12 * n,
                            bytes + static_cast<size_t>(e.corners[t0 + (k + n) % 3]) * d.stride,
                            12);
            out[36] = k == 0;
            out[37] = k == 1;
            out[38] = k == 2;
            out[39] = 7;  // every side outlined
        }
        if (e.faceBuffer == 0) glGenBuffers(1, &e.faceBuffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, e.faceBuffer);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(corners.size()), corners.data(),
                     GL_STATIC_DRAW);
        e.faceVertexId = d.vertices->Id();
        e.faceVertexVersion = d.vertices->Version();

        std::vector<uint8_t> colours;
        e.coloured = ctx.sharedFace.program != 0 && gl::ColourCorners(e, &colours);
        if (e.coloured) {
            std::vector<uint8_t> coloured(colours.size() * kSharedCorner);
            for (size_t v = 0; v < colours.size(); ++v) {
                uint8_t* out = coloured.data() + v * kSharedCorner;
                std::memcpy(out, bytes + (e.baseVertex + v) * d.stride, 12);
                out[12 + colours[v]] = 1;
                out[15] = 7;  // every side outlined
            }
            if (e.sharedBuffer == 0) glGenBuffers(1, &e.sharedBuffer);
            glBindBuffer(GL_COPY_WRITE_BUFFER, e.sharedBuffer);
            glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(coloured.size()),
                         coloured.data(), GL_STATIC_DRAW);
        }
    }
}

void OutlinedFaces::DrawSharedFaces(const FrameRecord& frame, const DrawCall& d, const EdgeList& e,
                                    FaceContext& ctx) {
    glBindVertexArray(arrays_.shared);
    glBindBuffer(GL_ARRAY_BUFFER, e.sharedBuffer);
    SetSharedLayout();
    if (sharedIndexBuffer_ == 0) glGenBuffers(1, &sharedIndexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sharedIndexBuffer_);
    // A new store each time: the rasterizer may still read the last one.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sharedIndices_.size() * sizeof(uint16_t)),
                 sharedIndices_.data(), GL_STREAM_DRAW);
    UseFaceProgram(frame, d, ctx.sharedFace);
    DrawTriangleIndices(GL_UNSIGNED_SHORT, sizeof(uint16_t), 0, sharedIndices_.size(), true);
    UsePlainProgram(ctx);
}

}  // namespace platform::gl
