// The executor's OpenGL context: what it must offer, the shader program, the
// offscreen framebuffers, the fixed pipeline state set once, and what the
// context reports to the game (renderer name, multisampling).
#include "platform/gl_executor_impl.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool IsSoftwareRenderer(const std::string& renderer) {
    return renderer.find("llvmpipe") != std::string::npos ||
           renderer.find("softpipe") != std::string::npos;
}

namespace {

const char* const kVertexShader = R"(
layout(location = 0) in vec3 position;
// Depth nudge of a wireframe edge, in depth units; 0 for everything else.
layout(location = 1) in float depthOffset;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
void main() {
    // The matrices arrive row-major for row vectors, so GLSL sees their
    // transposes and the column-vector product gives p x World x View x Proj.
    gl_Position = projection * (view * (world * vec4(position, 1.0)));
    gl_Position.z += depthOffset * gl_Position.w;
#ifdef REMAP_DEPTH
    // Without clip control the depth range is -w..w: move 0..w there.
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
}
)";

const char* const kFragmentShader = R"(
uniform vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; }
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

GLuint CompileShader(GLenum type, const std::string& source, std::string* error) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        *error = std::string("shader compilation failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlExecutor::Impl::~Impl() {
    for (auto& [id, gpu] : buffers) glDeleteBuffers(1, &gpu.name);
    const GLuint framebuffers[] = {fbo, msaaFbo};
    const GLuint renderbuffers[] = {colourRb, depthRb, msaaColourRb, msaaDepthRb};
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(4, renderbuffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteVertexArrays(1, &edgeVao);
    glDeleteBuffers(1, &edgeVbo);
    glDeleteBuffers(1, &stripIndexBuffer);
    glDeleteBuffers(1, &keptIndexBuffer);
    glDeleteProgram(program);
}

bool GlExecutor::Impl::Init(std::string* error) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer = name != nullptr ? name : "";
#ifdef __EMSCRIPTEN__
    // WebGL 2 is OpenGL ES 3.0: no clip control, so the shader moves the
    // depth, and no query of a format's sample counts, so GL_MAX_SAMPLES says.
    (void)HasExtension;
    remapDepth = true;
    internalFormatQuery = false;
#else
    if (major * 10 + minor < 33) {
        *error = "OpenGL 3.3 is needed, the context offers " + std::to_string(major) + "." +
                 std::to_string(minor) + (renderer.empty() ? "" : " (" + renderer + ")");
        return false;
    }
    const bool clipControl = major * 10 + minor >= 45 || HasExtension("GL_ARB_clip_control");
    remapDepth = !clipControl;
    if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    internalFormatQuery = major * 10 + minor >= 42 || HasExtension("GL_ARB_internalformat_query");
#endif

    if (!BuildProgram(error)) return false;
    glGenVertexArrays(1, &vao);
    glGenVertexArrays(1, &edgeVao);
    glGenBuffers(1, &edgeVbo);
    glBindVertexArray(edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(12));
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    glVertexAttrib1f(1, 0.0f);
    if (!BuildTarget(&fbo, &colourRb, &depthRb, 0, error)) return false;

    // The largest count of 2 to 4 samples the colour target takes, for the
    // game's MultisampleAntialias state.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (internalFormatQuery) {
        GLint n = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &n);
        std::vector<GLint> samples(static_cast<size_t>(std::max(n, 0)));
        if (n > 0) glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, n, samples.data());
        for (GLint s : samples)
            if (s >= 2 && s <= 4) msaaSamples = std::max(msaaSamples, static_cast<int>(s));
    } else if (maxSamples >= 2) {
        msaaSamples = std::min(maxSamples, 4);
    }

    // Culling removes back faces, which the cull state makes the
    // counter-clockwise ones; blending is always source alpha over the
    // target, keeping the target's alpha (the picture has no alpha channel).
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DITHER);  // the game's device does not dither either
    glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    if (glGetError() != GL_NO_ERROR) {
        *error = "OpenGL set-up failed on " + renderer;
        return false;
    }
    return true;
}

bool GlExecutor::Impl::BuildProgram(std::string* error) {
#ifdef __EMSCRIPTEN__
    const char* const version = "#version 300 es\nprecision highp float;\n";
#else
    const char* const version = "#version 330 core\n";
#endif
    const std::string header =
        std::string(version) + (remapDepth ? "#define REMAP_DEPTH 1\n" : "");
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, header + kVertexShader, error);
    if (vs == 0) return false;
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, header + kFragmentShader, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "depthOffset");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        *error = std::string("shader link failed: ") + log;
        return false;
    }
    worldLoc = glGetUniformLocation(program, "world");
    viewLoc = glGetUniformLocation(program, "view");
    projectionLoc = glGetUniformLocation(program, "projection");
    colourLoc = glGetUniformLocation(program, "colour");
    glUseProgram(program);
    return true;
}

bool GlExecutor::Impl::BuildTarget(GLuint* fb, GLuint* colourOut, GLuint* depthOut, int samples,
                                   std::string* error) {
    glGenFramebuffers(1, fb);
    glGenRenderbuffers(1, colourOut);
    glGenRenderbuffers(1, depthOut);
    glBindRenderbuffer(GL_RENDERBUFFER, *colourOut);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, FRAME_WIDTH, FRAME_HEIGHT);
    glBindRenderbuffer(GL_RENDERBUFFER, *depthOut);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, FRAME_WIDTH,
                                     FRAME_HEIGHT);
    glBindFramebuffer(GL_FRAMEBUFFER, *fb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colourOut);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depthOut);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        *error = "the 800 x 600 offscreen framebuffer is incomplete on " + renderer;
        return false;
    }
    return true;
}

std::unique_ptr<GlExecutor> GlExecutor::Create(SDL_Window* window, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    std::string message;
    if (!impl->Init(&message)) {
        if (error != nullptr) *error = message;
        return nullptr;
    }
    return std::unique_ptr<GlExecutor>(new GlExecutor(std::move(impl)));
}

MultisampleSupport GlExecutor::QueryMultisampleSupport() const {
    const Impl& s = *impl_;
    MultisampleSupport support;
    if (IsSoftwareRenderer(s.renderer)) return support;
    const GLenum formats[2] = {GL_RGB565, GL_RGBA8};
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    for (int f = 0; f < 2; ++f) {
        if (s.internalFormatQuery) {
            GLint n = 0;
            glGetInternalformativ(GL_RENDERBUFFER, formats[f], GL_NUM_SAMPLE_COUNTS, 1, &n);
            std::vector<GLint> samples(static_cast<size_t>(std::max(n, 0)));
            if (n > 0)
                glGetInternalformativ(GL_RENDERBUFFER, formats[f], GL_SAMPLES, n, samples.data());
            for (GLint c : samples)
                if (c >= 2 && c <= 4) support.supported[f][c] = true;
        } else {
            for (int c = 2; c <= 4; ++c) support.supported[f][c] = c <= maxSamples;
        }
    }
    return support;
}

const std::string& GlExecutor::Renderer() const {
    return impl_->renderer;
}

}  // namespace platform
