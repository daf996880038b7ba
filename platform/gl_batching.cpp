// Batching: a frame's draws checked against their buffers and gathered into
// runs that go to the GPU as one call each, and runs of strips redrawn as one
// list.
#include "platform/gl_executor_impl.h"

#include <cstring>

namespace platform {

using gl::kEdgeListTriangles;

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
bool SameBatch(const DrawCall& a, const DrawCall& b) {
    return a.primitive == b.primitive && a.indexed == b.indexed && a.vertices == b.vertices &&
           a.stride == b.stride && a.indices == b.indices && a.fillMode == b.fillMode &&
           a.cullMode == b.cullMode && a.zEnable == b.zEnable && a.alphaBlend == b.alphaBlend &&
           a.ambient == b.ambient && a.materialAmbient.r == b.materialAmbient.r &&
           a.materialAmbient.g == b.materialAmbient.g &&
           a.materialAmbient.b == b.materialAmbient.b && a.materialAlpha == b.materialAlpha &&
           a.world == b.world && a.view == b.view && a.projection == b.projection;
}

}  // namespace

void GlExecutor::Impl::AddDraw(const FrameRecord& frame, uint32_t index) {
    const DrawCall& d = frame.draws[index];
    const int8_t lineOffset = lineOffsets[index];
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

    if (batchState != nullptr && (!SameBatch(*batchState, d) || batchOffset != lineOffset))
        Flush(frame);

#ifdef __EMSCRIPTEN__
    // WebGL draws no outlines: a wireframe goes out as its lines, but for the
    // large meshes, whose edge lists below are lines already.
    if (d.fillMode == FILL_WIREFRAME && d.primitive != PrimitiveType::LineStrip &&
        !(d.indexed && d.primitiveCount >= kEdgeListTriangles)) {
        Flush(frame);
        DrawWireframeAsLines(frame, d, lineOffset);
        return;
    }
#endif

    GpuBuffer* vb = Upload(*d.vertices);
    if (d.indexed) {
        GpuBuffer* ib = Upload(*d.indices);
        if (!IndexRangeFits(*ib, *d.indices, d.startIndex, count, vertexLimit - d.startVertex))
            return;
        if (d.primitiveCount >= kEdgeListTriangles) {
            Flush(frame);
            if (d.fillMode == FILL_WIREFRAME)
                DrawEdges(frame, d, lineOffset);
            else
                DrawCulled(frame, d, vb, lineOffset);
            return;
        }
        if (batchState == nullptr) {
            ApplyState(frame, d, lineOffset);
            if (ib->name != elementBuffer) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
                elementBuffer = ib->name;
            }
        }
        counts.push_back(static_cast<GLsizei>(count));
        offsets.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(d.startIndex) * 2));
        baseVertices.push_back(static_cast<GLint>(d.startVertex));
    } else {
        if (batchState == nullptr) ApplyState(frame, d, lineOffset);
        counts.push_back(static_cast<GLsizei>(count));
        firsts.push_back(static_cast<GLint>(d.startVertex));
    }
    if (batchState == nullptr) {
        if (vb->name != arrayBuffer || d.stride != stride) {
            glBindBuffer(GL_ARRAY_BUFFER, vb->name);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(d.stride),
                                  nullptr);
            arrayBuffer = vb->name;
            stride = d.stride;
        }
        batchState = &d;
        batchOffset = lineOffset;
    }
}

// A run of strips as one list of the same triangles or line segments, in the
// same order and with the same corner order: the rasterizer sets up one draw
// instead of hundreds, each with its own overhead.
void GlExecutor::Impl::DrawStripsAsList() {
    const bool lines = batchState->primitive == PrimitiveType::LineStrip;
    stripIndices.clear();
    for (size_t i = 0; i < counts.size(); ++i) {
        const uint32_t first = static_cast<uint32_t>(firsts[i]);
        const uint32_t n = static_cast<uint32_t>(counts[i]);
        if (lines) {
            for (uint32_t k = 0; k + 1 < n; ++k)
                stripIndices.insert(stripIndices.end(), {first + k, first + k + 1});
        } else {
            // Every second triangle of a strip has its first two corners swapped.
            for (uint32_t k = 0; k + 2 < n; ++k) {
                const uint32_t a = first + k, b = first + k + 1, c = first + k + 2;
                if (k % 2 == 0)
                    stripIndices.insert(stripIndices.end(), {a, b, c});
                else
                    stripIndices.insert(stripIndices.end(), {b, a, c});
            }
        }
    }
    if (stripIndexBuffer == 0) glGenBuffers(1, &stripIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stripIndexBuffer);
    elementBuffer = stripIndexBuffer;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stripIndices.size() * sizeof(uint32_t)),
                 stripIndices.data(), GL_STREAM_DRAW);
    glDrawElements(lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(stripIndices.size()),
                   GL_UNSIGNED_INT, nullptr);
}

void GlExecutor::Impl::Flush(const FrameRecord&) {
    if (batchState == nullptr) return;
    const GLenum mode = ModeOf(batchState->primitive);
    const GLsizei n = static_cast<GLsizei>(counts.size());
    if (batchState->indexed) {
        if (n == 1)
            glDrawElementsBaseVertex(mode, counts[0], GL_UNSIGNED_SHORT, offsets[0],
                                     baseVertices[0]);
        else
            glMultiDrawElementsBaseVertex(mode, counts.data(), GL_UNSIGNED_SHORT, offsets.data(), n,
                                          baseVertices.data());
    } else if (n == 1 || batchState->primitive == PrimitiveType::TriangleList) {
        if (n == 1)
            glDrawArrays(mode, firsts[0], counts[0]);
        else
            glMultiDrawArrays(mode, firsts.data(), counts.data(), n);
    } else {
        DrawStripsAsList();
    }
    counts.clear();
    firsts.clear();
    offsets.clear();
    baseVertices.clear();
    batchState = nullptr;
}

}  // namespace platform
