// The executor's parts that desktop OpenGL 3.3 does in its own way; the
// browser's counterparts are in gl_es.cpp, and each build compiles one of the
// two (platform/CMakeLists.txt).
#include <cstring>

#include "platform/gl/gl_executor_impl.h"
#include "platform/gl/gl_present.h"

namespace platform::gl {

namespace {

// The finished picture over the window's letterbox rectangle (the
// viewport), each window pixel taking the texel nearest to it: a software
// renderer shades a blit's pixels in full generality, at about twice the
// cost of this. The corners come from their numbers, as a strip.
const char* const kPresentVertexShader = R"(
out vec2 place;
void main() {
    place = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(place * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragmentShader = R"(
in vec2 place;
uniform sampler2D picture;
out vec4 fragColour;
void main() { fragColour = texture(picture, place); }
)";

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (e != nullptr && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

}  // namespace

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

bool GlExecutor::Impl::CheckContext(int major, int minor, std::string* error) {
    if (major * 10 + minor < 33) {
        *error = "OpenGL 3.3 is needed, the context offers " + std::to_string(major) + "." +
                 std::to_string(minor) + (renderer.empty() ? "" : " (" + renderer + ")");
        return false;
    }
    const bool clipControl = major * 10 + minor >= 45 || gl::HasExtension("GL_ARB_clip_control");
    remapDepth = !clipControl;
    if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    internalFormatQuery =
        major * 10 + minor >= 42 || gl::HasExtension("GL_ARB_internalformat_query");
    return true;
}

// The face programs' variants that interpolate linearly on the screen, and
// the present program.
bool gl::Programs::BuildOwn(const std::string& header, const std::string& exact,
                            const char* faceVertexShader, const char* faceFragmentShader,
                            std::string* error) {
    const std::string sharedHeader =
        exact + "#define SCREEN_LINEAR noperspective\n#define EVERY_SIDE 1\n";
    if (!Link(sharedHeader + faceVertexShader, sharedHeader + faceFragmentShader, &sharedFace_,
              error))
        return false;
    const std::string linearHeader = header + "#define LINEAR 1\n";
    if (!Link(linearHeader + faceVertexShader, linearHeader + faceFragmentShader, &linearFace_,
              error))
        return false;
    return Link(header + gl::kPresentVertexShader, header + gl::kPresentFragmentShader, &present_,
                error);
}

gl::GpuBuffer* GlExecutor::Impl::UploadIndices(const IndexBuffer& buffer) {
    return uploads.Upload(buffer);
}

}  // namespace platform
