// What the executor needs of desktop OpenGL 3.3 that WebGL 2 (OpenGL ES 3.0)
// lacks, in terms of what it has. Included by gl_executor_impl.h in the web
// build only. Wireframes are the other difference: ES draws no polygon
// outlines, so the executor sends a wireframe draw as its lines
// (Impl::DrawWireframeAsLines in gl_es.cpp) and polygons here are always filled.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>

namespace platform::gl {

// The stride of the position attribute as the executor last set it: every
// vertex array of the executor points its positions at offset 0 of the bound
// buffer, so a base vertex is the same pointer moved on by that many vertices.
inline GLint PositionStride() {
    GLint stride = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    return stride;
}

}  // namespace platform::gl

// Outlines never reach the pipeline as polygons (see above).
constexpr GLenum GL_LINE = 0x1B01;
constexpr GLenum GL_FILL = 0x1B02;
inline void glPolygonMode(GLenum, GLenum) {}
// The executor offsets only outlines this way, and on ES it offsets none:
// their depth nudge travels in the line stream. The switch that stays is the
// fill offset, which nothing turns on.
constexpr GLenum GL_POLYGON_OFFSET_LINE = GL_POLYGON_OFFSET_FILL;

inline void glClearDepth(double depth) {
    glClearDepthf(static_cast<float>(depth));
}

inline void glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                     GLint baseVertex) {
    if (baseVertex == 0) {
        glDrawElements(mode, count, type, indices);
        return;
    }
    // The pointer is set again on the buffer the positions come from, which
    // is not always the one bound last.
    GLint source = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(source));
    const GLint stride = platform::gl::PositionStride();
    glVertexAttribPointer(
        0, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(static_cast<intptr_t>(baseVertex) * stride));
    glDrawElements(mode, count, type, indices);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
}

inline void glMultiDrawElementsBaseVertex(GLenum mode, const GLsizei* counts, GLenum type,
                                          const void* const* indices, GLsizei n,
                                          const GLint* baseVertices) {
    for (GLsizei i = 0; i < n; ++i)
        glDrawElementsBaseVertex(mode, counts[i], type, indices[i], baseVertices[i]);
}

inline void glMultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei n) {
    for (GLsizei i = 0; i < n; ++i) glDrawArrays(mode, firsts[i], counts[i]);
}
