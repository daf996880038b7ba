// Batching: a frame's draws checked against their buffers and gathered into
// runs that go to the GPU as one call each: runs of strips redrawn as one
// list, runs of small triangle draws that differ only in their world matrix
// moved to world space and drawn as one, runs of faces with outlines.
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

using gl::kEdgeListTriangles;
using gl::Times;

namespace {

uint32_t VertexCountOf(PrimitiveType type, uint32_t primitives) {
    switch (type) {
        case PrimitiveType::TriangleList:
            return primitives * 3;
        case PrimitiveType::TriangleStrip:
            return primitives + 2;
        case PrimitiveType::LineStrip:
            return primitives + 1;
    }
    return 0;
}

GLenum ModeOf(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
    }
    return GL_TRIANGLES;
}

// Whether two draws may go to the GPU as one multi-draw: everything that
// reaches the pipeline is the same, so the result is that of the two draws in
// order.
bool SameBatch(const FrameRecord& frame, const DrawCall& a, const DrawCall& b,
               bool anyWorld = false) {
    return a.primitive == b.primitive && a.indexed == b.indexed && a.vertices == b.vertices &&
           a.stride == b.stride && a.indices == b.indices &&
           (a.state == b.state || frame.StateOf(a) == frame.StateOf(b)) &&
           (anyWorld || a.world == b.world) && a.view == b.view && a.projection == b.projection;
}

// Small enough a triangle draw to be moved to world space on the processor
// when its neighbours differ from it only in the world matrix (the sky's 162
// triangles, each turned and placed by its own).
constexpr uint32_t kWorldRunTriangles = 4;

bool WorldMovable(const DrawCall& d) {
    return !d.indexed && d.primitive == PrimitiveType::TriangleList &&
           d.primitiveCount <= kWorldRunTriangles;
}

// A small solid face that may carry the outlines of line draws over it.
bool CanCarryOutlines(const FrameRecord& frame, const DrawCall& d) {
    return !d.indexed && d.primitive != PrimitiveType::LineStrip &&
           frame.StateOf(d).fillMode != FILL_WIREFRAME &&
           d.primitiveCount <= kOutlinedFaceTriangles;
}

}  // namespace

void GlExecutor::Impl::AddDraw(const FrameRecord& frame, uint32_t index) {
    const DrawCall& d = frame.draws[index];
    if (plan.Folded(index)) return;  // already drawn with the faces it lies on
    const int8_t lineOffset = lineDepth.OffsetOf(index);
    // Draws that would read past what their buffers hold are dropped whole.
    if (d.vertices == nullptr || d.primitiveCount == 0 || d.stride < 12) return;
    if (d.world >= frame.matrices.size() || d.view >= frame.matrices.size() ||
        d.projection >= frame.matrices.size())
        return;
    const uint32_t count = VertexCountOf(d.primitive, d.primitiveCount);
    const uint64_t vertexLimit =
        d.vertices->Length() < 12
            ? 0
            : (static_cast<uint64_t>(d.vertices->Length()) - 12) / d.stride + 1;
    if (d.indexed) {
        if (d.indices == nullptr || d.primitive != PrimitiveType::TriangleList) return;
        if ((static_cast<uint64_t>(d.startIndex) + count) * 2 > d.indices->Length()) return;
        if (d.startVertex >= vertexLimit) return;
    } else if (static_cast<uint64_t>(d.startVertex) + count > vertexLimit) {
        return;
    }

    // Once a frame has outlines on faces, every small solid face goes out
    // through the outlined runs, with or without outlines of its own, so
    // that a run is not broken up by the faces that have none.
    using Kind = gl::Batcher::Kind;
    const Kind kind =
        plan.AnyOutlines() && CanCarryOutlines(frame, d) ? Kind::Outlined : Kind::Plain;
#ifdef __EMSCRIPTEN__
    // WebGL draws no outlines: a wireframe goes out as its lines, but for the
    // large meshes, whose edge lists below are lines already. The lines of
    // wireframes that follow one another in the same states go out as one
    // draw (the sky's 162 triangles, each under its own world matrix).
    if (frame.StateOf(d).fillMode == FILL_WIREFRAME && d.primitive != PrimitiveType::LineStrip &&
        !(d.indexed && d.primitiveCount >= kEdgeListTriangles)) {
        if (wireFirst == nullptr || !JoinsWireLines(frame, d)) Flush(frame);
        AddWireframeAsLines(frame, d, lineOffset);
        return;
    }
    FlushWireLines(frame);
#endif
    if (batch.Open() && !batch.Joins(frame, d, kind, lineOffset)) Flush(frame);

    GpuBuffer* vb = uploads.Upload(*d.vertices);
    if (d.indexed) {
        GpuBuffer* ib = UploadIndices(*d.indices);
        if (!gl::GpuBuffers::IndexRangeFits(*ib, *d.indices, d.startIndex, count,
                                            vertexLimit - d.startVertex))
            return;
        if (d.primitiveCount >= kEdgeListTriangles) {
            Flush(frame);
            if (frame.StateOf(d).fillMode == FILL_WIREFRAME)
                DrawEdges(frame, d, lineOffset);
            else if (plan.TwinOf(index) != kNone)
                DrawLitMesh(frame, d, frame.draws[plan.TwinOf(index)]),
                    plan.MarkFolded(plan.TwinOf(index));
            else
                DrawCulled(frame, d, vb, lineOffset);
            return;
        }
        if (!batch.Open()) {
            state.Apply(frame, d, lineOffset);
            if (ib->name != elementBuffer) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
                elementBuffer = ib->name;
            }
        }
        batch.AddIndexed(index, count, d.startIndex, d.startVertex);
    } else {
        if (!batch.Open()) state.Apply(frame, d, lineOffset);
        batch.AddArrays(index, count, d.startVertex);
    }
    if (!batch.Open()) {
        if (kind == Kind::Plain && (vb->name != arrayBuffer || d.stride != stride)) {
            glBindBuffer(GL_ARRAY_BUFFER, vb->name);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(d.stride),
                                  nullptr);
            arrayBuffer = vb->name;
            stride = d.stride;
        }
        batch.Start(d, kind, lineOffset);
    }
}

void GlExecutor::Impl::Flush(const FrameRecord& frame) {
#ifdef __EMSCRIPTEN__
    FlushWireLines(frame);
#endif
    if (!batch.Open()) return;
    if (batch.RunKind() == gl::Batcher::Kind::Outlined) {
        DrawOutlinedRun(frame);
    } else {
        gl::RunContext ctx{state,   arrayBuffer, elementBuffer, vao,    edgeVao,
                           edgeVbo, occlusion,   plan,          hiding, hidden};
        batch.Draw(frame, ctx);
    }
    batch.Close();
}

}  // namespace platform

namespace platform::gl {

Batcher::~Batcher() {
    glDeleteBuffers(1, &stripIndexBuffer_);
}

bool Batcher::Joins(const FrameRecord& frame, const DrawCall& d, Kind kind, int8_t lineOffset) {
    const bool sameOffset = offset_ == lineOffset;
    if (sameOffset && SameBatch(frame, *first_, d) &&
        (kind == kind_ || (kind == Kind::Plain && kind_ == Kind::World)))
        return true;  // joins the run as it is
    if (sameOffset && kind == Kind::Plain && kind_ != Kind::Outlined && WorldMovable(*first_) &&
        WorldMovable(d) && SameBatch(frame, *first_, d, true)) {
        kind_ = Kind::World;
        return true;
    }
    return false;
}

void Batcher::AddArrays(uint32_t index, uint32_t count, uint32_t startVertex) {
    counts_.push_back(static_cast<GLsizei>(count));
    firsts_.push_back(static_cast<GLint>(startVertex));
    draws_.push_back(index);
}

void Batcher::AddIndexed(uint32_t index, uint32_t count, uint32_t startIndex,
                         uint32_t startVertex) {
    counts_.push_back(static_cast<GLsizei>(count));
    offsets_.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2));
    baseVertices_.push_back(static_cast<GLint>(startVertex));
    draws_.push_back(index);
}

void Batcher::Start(const DrawCall& d, Kind kind, int8_t lineOffset) {
    first_ = &d;
    offset_ = lineOffset;
    kind_ = kind;
}

// A run of small triangle draws that differ only in their world matrix: their
// corners moved to world space here and drawn as one list under an identity
// world matrix, in their order.
void Batcher::DrawWorldRun(const FrameRecord& frame, RunContext& ctx) {
    worldVertices_.clear();
    for (uint32_t j : draws_) {
        const DrawCall& d = frame.draws[j];
        const Matrix& w = frame.matrices[d.world];
        const uint8_t* bytes = d.vertices->Data();
        for (uint32_t v = 0; v < d.primitiveCount * 3; ++v) {
            float xyz[3];
            std::memcpy(xyz, bytes + static_cast<size_t>(d.startVertex + v) * d.stride, 12);
            const ClipPoint p = Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, w);
            worldVertices_.insert(worldVertices_.end(), {p.x, p.y, p.z, 0.0f});
        }
    }
    ctx.state.SetWorldIdentity();
    glBindVertexArray(ctx.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, ctx.streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(worldVertices_.size() * sizeof(float)),
                 worldVertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(worldVertices_.size() / 4));
    glBindVertexArray(ctx.vao);
    ctx.arrayBuffer = 0;  // the binding point now holds the stream
}

// A run of strips as one list of the same triangles or line segments, in the
// same order and with the same corner order: the rasterizer sets up one draw
// instead of hundreds, each with its own overhead. Line segments wholly
// behind a nearer panel are left out (gl_occlusion.cpp), and so are those
// with the same ends, in the same order, as one already in the list (two
// walls' panels share the upright between them): drawn again in the same
// colour, such a line changes no pixel, but for a translucent one.
void Batcher::DrawStripsAsList(const FrameRecord& frame, RunContext& ctx) {
    const bool lines = first_->primitive == PrimitiveType::LineStrip;
    // Lines nudged away from the eye, or not at all, may be hidden by a
    // nearer panel; a nudge towards the eye has no bound.
    const bool mayHide = lines && ctx.occlusion.Any() && offset_ >= 0;
    Matrix toClip{};
    if (mayHide)
        toClip = MatrixMultiply(
            MatrixMultiply(frame.matrices[first_->world], frame.matrices[first_->view]),
            frame.matrices[first_->projection]);
    float colour[4];
    gl::ColourOf(frame, *first_, colour);
    const bool dropRepeats =
        lines && ctx.hiding && !(frame.StateOf(*first_).alphaBlend && colour[3] < 1.0f);
    if (dropRepeats) StartLineSet();
    stripIndices_.clear();
    for (size_t i = 0; i < counts_.size(); ++i) {
        const uint32_t first = static_cast<uint32_t>(firsts_[i]);
        const uint32_t n = static_cast<uint32_t>(counts_[i]);
        if (lines) {
            ScreenPoint ends[2] = {};
            for (uint32_t k = 0; k < n; ++k) {
                if (mayHide) {
                    float xyz[3];
                    std::memcpy(
                        xyz,
                        first_->vertices->Data() + static_cast<size_t>(first + k) * first_->stride,
                        sizeof xyz);
                    ends[0] = ends[1];
                    ends[1] = gl::ScreenOf(Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, toClip));
                }
                if (k == 0) continue;
                if (dropRepeats && !AddToLineSet(first + k - 1)) {
                    ++ctx.hidden;
                    continue;
                }
                if (mayHide && HiddenBehindNearer(ctx.occlusion, ctx.plan, ends, 2, kLineMargin,
                                                  draws_.front(), draws_.back(), ctx.hidden))
                    continue;
                stripIndices_.insert(stripIndices_.end(), {first + k - 1, first + k});
            }
        } else {
            // Every second triangle of a strip has its first two corners swapped.
            for (uint32_t k = 0; k + 2 < n; ++k) {
                const uint32_t a = first + k, b = first + k + 1, c = first + k + 2;
                if (k % 2 == 0)
                    stripIndices_.insert(stripIndices_.end(), {a, b, c});
                else
                    stripIndices_.insert(stripIndices_.end(), {b, a, c});
            }
        }
    }
    if (stripIndices_.empty()) return;
    if (stripIndexBuffer_ == 0) glGenBuffers(1, &stripIndexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stripIndexBuffer_);
    ctx.elementBuffer = stripIndexBuffer_;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stripIndices_.size() * sizeof(uint32_t)),
                 stripIndices_.data(), GL_STREAM_DRAW);
    glDrawElements(lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(stripIndices_.size()),
                   GL_UNSIGNED_INT, nullptr);
}

// The run's line segments seen so far, each by the number of its first end
// (the other is the next vertex), in a table open to as many as the run has.
void Batcher::StartLineSet() {
    size_t segments = 0;
    for (GLsizei c : counts_) segments += c > 1 ? static_cast<size_t>(c - 1) : 0;
    size_t size = 16;
    while (size < 2 * segments) size *= 2;
    lineSet_.assign(size, kNone);
}

bool Batcher::AddToLineSet(uint32_t v) {
    const uint8_t* bytes = first_->vertices->Data();
    const size_t vertexStride = first_->stride;
    uint32_t words[6];
    std::memcpy(words, bytes + v * vertexStride, 12);
    std::memcpy(words + 3, bytes + (v + 1) * vertexStride, 12);
    uint64_t h = 0;
    for (uint32_t w : words) h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    const size_t mask = lineSet_.size() - 1;
    for (size_t at = (h ^ (h >> 29)) & mask;; at = (at + 1) & mask) {
        const uint32_t seen = lineSet_[at];
        if (seen == kNone) {
            lineSet_[at] = v;
            return true;
        }
        if (std::memcmp(bytes + seen * vertexStride, words, 12) == 0 &&
            std::memcmp(bytes + (seen + 1) * vertexStride, words + 3, 12) == 0)
            return false;
    }
}

void Batcher::Draw(const FrameRecord& frame, RunContext& ctx) {
    const GLenum mode = ModeOf(first_->primitive);
    const GLsizei n = static_cast<GLsizei>(counts_.size());
    if (kind_ == Kind::Outlined) {
        return;  // the caller's
    } else if (kind_ == Kind::World) {
        DrawWorldRun(frame, ctx);
    } else if (first_->indexed) {
        if (n == 1)
            glDrawElementsBaseVertex(mode, counts_[0], GL_UNSIGNED_SHORT, offsets_[0],
                                     baseVertices_[0]);
        else
            glMultiDrawElementsBaseVertex(mode, counts_.data(), GL_UNSIGNED_SHORT, offsets_.data(),
                                          n, baseVertices_.data());
    } else if (n == 1 || first_->primitive == PrimitiveType::TriangleList) {
        if (n == 1)
            glDrawArrays(mode, firsts_[0], counts_[0]);
        else
            glMultiDrawArrays(mode, firsts_.data(), counts_.data(), n);
    } else {
        DrawStripsAsList(frame, ctx);
    }
}

void Batcher::Close() {
    counts_.clear();
    firsts_.clear();
    offsets_.clear();
    baseVertices_.clear();
    draws_.clear();
    first_ = nullptr;
    kind_ = Kind::Plain;
}

}  // namespace platform::gl
