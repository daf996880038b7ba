// Outlines carried by their faces. A line drawn over a face of the same frame
// takes its depth along the line while the face's pixels beside it take the
// plane's, so either may win: an outline over its own face comes out dashed,
// and a depth nudge that keeps it whole pushes it through nearer faces at a
// grazing angle. Instead the face draws the outline's pixels itself, at its
// own depth, and the line is drawn as well, at its true depth, for the half of
// it that lies beyond the face. Here: which faces carry which outlines this
// frame, and the small faces drawn so.
#include <algorithm>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

using gl::ColourOf;
using gl::KeyOfBytes;
using gl::Mix;

bool gl::InRange(const FrameRecord& frame, const DrawCall& d, uint32_t vertexCount) {
    if (d.vertices == nullptr || d.indexed || d.stride < 12 || d.primitiveCount == 0) return false;
    if (d.world >= frame.matrices.size() || d.view >= frame.matrices.size() ||
        d.projection >= frame.matrices.size())
        return false;
    const uint64_t limit = d.vertices->Length() < 12
                               ? 0
                               : (static_cast<uint64_t>(d.vertices->Length()) - 12) / d.stride + 1;
    return static_cast<uint64_t>(d.startVertex) + vertexCount <= limit;
}

void GlExecutor::Impl::DrawOutlinedRun(const FrameRecord& frame) {
    gl::FaceContext ctx = FacesContext();
    faces.DrawRun(frame, batch, ctx);
}

gl::FaceContext GlExecutor::Impl::FacesContext() {
    return gl::FaceContext{state,
                           arrayBuffer,
                           programs.Plain().program,
                           vao,
                           programs.Face(),
                           programs.ExactFace(),
                           programs.LinearFace(),
                           programs.SharedFace(),
                           linear,
                           sharing,
                           hiding,
                           occlusion,
                           plan,
                           hidden,
                           shared,
                           linearDrawn};
}

void GlExecutor::SetLinearFaces(bool on) {
    impl_->linear = on;
}

uint32_t GlExecutor::LinearInLastFrame() const {
    return impl_->linearDrawn;
}

}  // namespace platform

namespace platform::gl {

OutlinedFaces::~OutlinedFaces() {
    glDeleteVertexArrays(1, &arrays_.stream);
    glDeleteVertexArrays(1, &arrays_.mesh);
    glDeleteVertexArrays(1, &arrays_.shared);
    glDeleteBuffers(1, &faceIndexBuffer_);
    glDeleteBuffers(1, &sharedIndexBuffer_);
    for (OutlinedRun& r : outlinedRuns_) glDeleteBuffers(1, &r.buffer);
}

void OutlinedFaces::Init() {
    glGenVertexArrays(1, &arrays_.stream);
    glGenVertexArrays(1, &arrays_.mesh);
    glGenVertexArrays(1, &arrays_.shared);
}

void OutlinedFaces::UseFaceProgram(const FrameRecord& frame, const DrawCall& d,
                                   const ProgramInfo& p) {
    glUseProgram(p.program);
    glUniformMatrix4fv(p.world, 1, GL_FALSE, &frame.matrices[d.world].m[0][0]);
    glUniformMatrix4fv(p.view, 1, GL_FALSE, &frame.matrices[d.view].m[0][0]);
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, &frame.matrices[d.projection].m[0][0]);
    if (p.toClip >= 0) {
        const Matrix m =
            MatrixMultiply(MatrixMultiply(frame.matrices[d.world], frame.matrices[d.view]),
                           frame.matrices[d.projection]);
        glUniformMatrix4fv(p.toClip, 1, GL_FALSE, &m.m[0][0]);
    }
}

void OutlinedFaces::UsePlainProgram(const FaceContext& ctx) {
    glUseProgram(ctx.plainProgram);
    glBindVertexArray(ctx.vao);
}

// A run of small faces with their outlines, as one list of triangles with
// their corners apart, kept on the GPU while the outlines hold (the walls
// stay as they are for many frames); the few triangles that reach behind the
// eye go after the others, through the exact variant.
void OutlinedFaces::DrawRun(const FrameRecord& frame, const Batcher& batch, FaceContext& ctx) {
    const DrawCall& first = batch.First();
    // What the run's corners are made of: its draws' vertices and places,
    // and their triangles' outlines.
    uint64_t key = batch.Draws().size();
    for (uint32_t j : batch.Draws()) {
        const DrawCall& d = frame.draws[j];
        key = Mix(Mix(Mix(Mix(key, d.vertices->Id()), d.vertices->Version()), d.startVertex),
                  (uint64_t{d.primitiveCount} << 32) | (uint64_t{d.stride} << 8) |
                      static_cast<uint64_t>(d.primitive));
        if (ctx.plan.OutlineStart(j) == kNone) continue;
        key = KeyOfBytes(ctx.plan.SideMasks() + ctx.plan.OutlineStart(j), d.primitiveCount & ~3u,
                         key);
        key = KeyOfBytes(ctx.plan.SideColours() + ctx.plan.OutlineStart(j), d.primitiveCount * 4,
                         key);
        for (uint32_t t = d.primitiveCount & ~3u; t < d.primitiveCount; ++t)
            key = Mix(key, ctx.plan.SideMasks()[ctx.plan.OutlineStart(j) + t]);
    }
    OutlinedRun* run = nullptr;
    for (OutlinedRun& r : outlinedRuns_)
        if (r.key == key) run = &r;
    if (run == nullptr) {
        if (outlinedRuns_.size() >= 4) {
            glDeleteBuffers(1, &outlinedRuns_.front().buffer);
            outlinedRuns_.erase(outlinedRuns_.begin());
        }
        run = &outlinedRuns_.emplace_back();
        run->key = key;
        std::vector<uint8_t>& out = run->corners;
        for (uint32_t j : batch.Draws()) {
            const DrawCall& d = frame.draws[j];
            const bool strip = d.primitive == PrimitiveType::TriangleStrip;
            const uint8_t* bytes = d.vertices->Data();
            for (uint32_t t = 0; t < d.primitiveCount; ++t) {
                uint32_t c[3];
                if (strip) {
                    // Every second triangle of a strip has its first two corners swapped.
                    c[0] = d.startVertex + t + (t % 2);
                    c[1] = d.startVertex + t + 1 - (t % 2);
                    c[2] = d.startVertex + t + 2;
                } else {
                    for (int k = 0; k < 3; ++k) c[k] = d.startVertex + t * 3 + k;
                }
                const bool has = ctx.plan.OutlineStart(j) != kNone;
                const uint8_t mask = has ? ctx.plan.SideMasks()[ctx.plan.OutlineStart(j) + t] : 0;
                const uint32_t colour =
                    has ? ctx.plan.SideColours()[ctx.plan.OutlineStart(j) + t] : 0;
                for (int k = 0; k < 3; ++k) {
                    const size_t o = out.size();
                    out.resize(o + kStreamCorner);
                    uint8_t* q = out.data() + o;
                    for (int n = 0; n < 3; ++n)
                        std::memcpy(q + 12 * n,
                                    bytes + static_cast<size_t>(c[(k + n) % 3]) * d.stride, 12);
                    q[36] = k == 0;
                    q[37] = k == 1;
                    q[38] = k == 2;
                    q[39] = mask;
                    std::memcpy(q + 40, &colour, 4);
                }
            }
        }
        glGenBuffers(1, &run->buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, run->buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(out.size()), out.data(),
                     GL_STATIC_DRAW);
    }

    // Which triangles may show this frame (not wholly beyond one clip plane),
    // and which of them reach behind the eye.
    const Matrix m =
        MatrixMultiply(MatrixMultiply(frame.matrices[first.world], frame.matrices[first.view]),
                       frame.matrices[first.projection]);
    const size_t corners = run->corners.size() / kStreamCorner;
    faceIndices_.clear();
    exactIndices_.clear();
    linearIndices_.clear();
    for (uint32_t t = 0; t * 3 < corners; ++t) {
        bool behind = false;
        uint8_t outside = 0xFF, anyOutside = 0;
        ScreenPoint s[3];
        for (int k = 0; k < 3; ++k) {
            float xyz[3];
            std::memcpy(xyz, run->corners.data() + (t * 3 + k) * kStreamCorner, 12);
            const ClipPoint q = gl::Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, m);
            behind = behind || gl::Behind(q);
            outside &= gl::OutsideOf(q);
            anyOutside |= gl::OutsideOf(q);
            s[k] = gl::ScreenOf(q);
        }
        if (outside != 0) continue;
        if (!behind && ctx.occlusion.Any() &&
            ctx.Hidden(s, 3, gl::kTriangleMargin, batch.Draws().front(), batch.Draws().back()))
            continue;
        std::vector<uint32_t>& list = FaceListFor(behind, anyOutside == 0, ctx);
        list.insert(list.end(), {t * 3, t * 3 + 1, t * 3 + 2});
    }
    if (FaceListsEmpty()) return;
    glBindVertexArray(arrays_.stream);
    glBindBuffer(GL_ARRAY_BUFFER, run->buffer);
    SetFaceLayout(kStreamCorner, true);
    DrawFaceLists(frame, first, corners <= 65536, false, ctx);
}

std::vector<uint32_t>& OutlinedFaces::FaceListFor(bool behind, bool withinPicture,
                                                  const FaceContext& ctx) {
    if (behind) return exactIndices_;
    return withinPicture && ctx.linear && ctx.linearFace.program != 0 ? linearIndices_
                                                                      : faceIndices_;
}

void OutlinedFaces::DrawFaceLists(const FrameRecord& frame, const DrawCall& d, bool shortIndices,
                                  bool startEarly, FaceContext& ctx) {
    if (faceIndexBuffer_ == 0) glGenBuffers(1, &faceIndexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, faceIndexBuffer_);
    // The linear ones after the others and the exact ones last, in one
    // store, a new store each time, as the rasterizer may still read the last.
    const size_t fast = faceIndices_.size();
    faceIndices_.insert(faceIndices_.end(), linearIndices_.begin(), linearIndices_.end());
    const size_t linearEnd = faceIndices_.size();
    faceIndices_.insert(faceIndices_.end(), exactIndices_.begin(), exactIndices_.end());
    linearIndices_.clear();
    exactIndices_.clear();
    const size_t size = shortIndices ? 2 : 4;
    if (shortIndices) {
        shortIndices_.assign(faceIndices_.begin(), faceIndices_.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shortIndices_.size() * sizeof(uint16_t)),
                     shortIndices_.data(), GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(faceIndices_.size() * sizeof(uint32_t)),
                     faceIndices_.data(), GL_STREAM_DRAW);
    }
    const GLenum type = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // The larger of the first two lists is the one to start on early.
    const bool linearLarger = linearEnd - fast > fast;
    if (fast > 0) {
        UseFaceProgram(frame, d, ctx.face);
        DrawTriangleIndices(type, size, 0, fast, startEarly && !linearLarger);
    }
    if (linearEnd > fast) {
        ctx.linearDrawn += static_cast<uint32_t>((linearEnd - fast) / 3);
        UseFaceProgram(frame, d, ctx.linearFace);
        DrawTriangleIndices(type, size, fast, linearEnd - fast, startEarly && linearLarger);
    }
    if (faceIndices_.size() > linearEnd) {
        UseFaceProgram(frame, d, ctx.exactFace);
        DrawTriangleIndices(type, size, linearEnd, faceIndices_.size() - linearEnd, false);
    }
    faceIndices_.clear();
    UsePlainProgram(ctx);
}

void OutlinedFaces::DrawTriangleIndices(GLenum type, size_t size, size_t first, size_t count,
                                        bool inHalves) {
    // In two halves, the rasterizer set going on the first while the second
    // is handed over: the same triangles in the same order.
    const size_t half = inHalves ? count / 6 * 3 : 0;
    if (half > 0) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(half), type,
                       reinterpret_cast<const void*>(first * size));
        glFlush();
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count - half), type,
                   reinterpret_cast<const void*>((first + half) * size));
}

}  // namespace platform::gl
