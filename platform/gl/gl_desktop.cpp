// The executor's parts that desktop OpenGL 3.3 does in its own way; the
// browser's counterparts are in gl_es.cpp, and each build compiles one of the
// two (platform/CMakeLists.txt).
#include "platform/gl/gl_executor_impl.h"
#include "platform/gl/gl_present.h"

namespace platform::gl {

// The bars cleared black, the picture drawn over the rest by the present
// program, nearest-texel (a software renderer would filter every pixel of a
// linear scaling, and shades a blit's pixels in full generality).
void Presenter::DrawLetterboxed(int w, int h) {
    const PixelRect r = LetterboxRect(w, h);
    // Only the bars need clearing: the picture covers the rest. A window's
    // buffer holds nothing of its own after a swap, so they are cleared
    // every frame.
    if (r.w < w || r.h < h) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        if (r.x > 0) {  // left and right
            glScissor(0, 0, r.x, h);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(r.x + r.w, 0, w - r.x - r.w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (r.y > 0) {  // above and below
            glScissor(0, 0, w, r.y);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(0, r.y + r.h, w, h - r.y - r.h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (r.w <= 0 || r.h <= 0) {  // no room for a picture
            glScissor(0, 0, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    if (r.w > 0 && r.h > 0) {
        glViewport(r.x, r.y, r.w, r.h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

}  // namespace platform::gl

namespace platform {

gl::GpuBuffer* GlExecutor::Impl::UploadIndices(const IndexBuffer& buffer) {
    return uploads.Upload(buffer);
}

}  // namespace platform
