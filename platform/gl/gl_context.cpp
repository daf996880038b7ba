// The executor's OpenGL context: what it must offer, the shader programs, the
// offscreen framebuffers, the fixed pipeline state set once, and what the
// context reports to the game (renderer name, multisampling).
#include <algorithm>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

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
layout(location = 5) in vec4 drawColour;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
flat out vec4 colour;
void main() {
    colour = drawColour;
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
flat in vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; }
)";

// Faces that carry their own outlines: a triangle's pixels within half a
// pixel of an outlined side take the outline's colour, at the face's own
// depth, so an outline over its face can neither break up against it nor
// show through a nearer face. Half a pixel counted along the pixel columns
// for a side that runs mostly across, along the rows for one that runs
// mostly up: the pixels a one-pixel line over that side covers.
//
// Each corner carries the triangle's other two corners, so that the vertex
// shader finds how far it lies from its opposite side on the screen; that
// distance, interpolated linearly across the screen, is each pixel's distance
// from the side, and the pixel has only to compare. It goes out multiplied by
// the corner's w, with w beside it, and the pixel divides the one by the
// other: perspective-correct interpolation of the two gives the screen-linear
// value, also where the rasterizer has clipped the triangle at the edges of
// its range (it carries screen-linear values across such a cut wrongly). A triangle reaching
// behind the eye has no such screen positions: it is drawn with the EXACT
// variant, which finds the distances from the rate of change of its corner
// weights from pixel to pixel instead (dearer, and there are few such).
// The SHARED variant is that one with the weights interpolated linearly on
// the screen, which makes the distances those of the first way: for the
// triangles of a coloured mesh (see EdgeList) that lie wholly within the
// picture, whose corners are then the mesh's own vertices, each set up once
// for all the triangles around it rather than three times over. Every side
// of such a mesh carries its outline (EVERY_SIDE): no mask goes with them.
// Where the language has no noperspective (WebGL's), LINEAR_BY_W makes the
// weights screen-linear as the first way does: they go out multiplied by the
// corner's w, and the pixel multiplies them by its own 1/w (gl_FragCoord.w).
// The LINEAR variant is the first way for a triangle wholly within the
// picture, which the rasterizer does not cut: the distances go out as they
// are, interpolated linearly on the screen, with no division in the pixel.
const char* const kFaceVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 second;  // the triangle's next corner
layout(location = 2) in vec3 third;   // and the one after
// xyz: 1 at this corner of the triangle, 0 at the others; w: which sides
// carry an outline, bit k for the side opposite corner k.
layout(location = 3) in vec4 corner;
layout(location = 4) in vec4 sideColour;
layout(location = 5) in vec4 drawColour;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
// The three in one, for the other two corners: they only place the side on
// the screen, the rasterizer never sees them.
uniform mat4 toClip;
#ifdef EXACT
#ifdef LINEAR_BY_W
out vec3 baryTimesW;
#else
SCREEN_LINEAR out vec3 bary;
#endif
#ifndef EVERY_SIDE
flat out int sides;
#endif
#elif defined(LINEAR)
noperspective out vec3 away;
#else
out vec3 awayTimesW;
out float w;
#endif
flat out vec4 outline;
flat out vec4 colour;
vec4 ClipOf(vec3 p) { return projection * (view * (world * vec4(p, 1.0))); }
void main() {
    gl_Position = ClipOf(position);
    outline = sideColour;
    colour = drawColour;
    int mask = int(corner.w);
#ifdef EXACT
#ifdef LINEAR_BY_W
    baryTimesW = corner.xyz * gl_Position.w;
#else
    bary = corner.xyz;
#endif
#ifndef EVERY_SIDE
    sides = mask;
#endif
#else
    const vec2 halfSize = vec2(400.0, 300.0);
    vec2 a = gl_Position.xy / gl_Position.w * halfSize;
    vec4 bc = toClip * vec4(second, 1.0), cc = toClip * vec4(third, 1.0);
    vec2 b = bc.xy / bc.w * halfSize, c = cc.xy / cc.w * halfSize;
    vec2 side = c - b;
    float across = abs(side.x * (a.y - b.y) - side.y * (a.x - b.x));
    float h = across / max(max(abs(side.x), abs(side.y)), 1e-20);
    // Sides without an outline are put out of reach.
    vec3 none = vec3((mask & 1) != 0 ? 0.0 : 1e9, (mask & 2) != 0 ? 0.0 : 1e9,
                     (mask & 4) != 0 ? 0.0 : 1e9);
#ifdef LINEAR
    away = corner.xyz * h + none;
#else
    awayTimesW = (corner.xyz * h + none) * gl_Position.w;
    w = gl_Position.w;
#endif
#endif
#ifdef REMAP_DEPTH
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
}
)";

const char* const kFaceFragmentShader = R"(
#ifdef EXACT
#ifdef LINEAR_BY_W
in vec3 baryTimesW;
#else
SCREEN_LINEAR in vec3 bary;
#endif
#ifndef EVERY_SIDE
flat in int sides;
#endif
#elif defined(LINEAR)
noperspective in vec3 away;
#else
in vec3 awayTimesW;
in float w;
#endif
flat in vec4 outline;
flat in vec4 colour;
out vec4 fragColour;
void main() {
#ifdef EXACT
#ifdef LINEAR_BY_W
    vec3 bary = baryTimesW * gl_FragCoord.w;
#endif
    vec3 reach = 0.5 * max(abs(dFdx(bary)), abs(dFdy(bary)));
    bvec3 near = lessThan(bary, reach);
#ifdef EVERY_SIDE
    bool on = any(near);
#else
    bool on = (near.x && (sides & 1) != 0) || (near.y && (sides & 2) != 0) ||
              (near.z && (sides & 4) != 0);
#endif
#else
#ifndef LINEAR
    vec3 away = awayTimesW / w;
#endif
    bool on = min(away.x, min(away.y, away.z)) < 0.5;
#endif
    fragColour = on ? outline : colour;
}
)";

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
    glDeleteVertexArrays(1, &vao);
    glDeleteVertexArrays(1, &edgeVao);
    glDeleteBuffers(1, &edgeVbo);
    glDeleteBuffers(1, &keptIndexBuffer);
}

gl::Programs::~Programs() {
    for (const ProgramInfo* p : {&plain_, &face_, &exactFace_, &sharedFace_, &linearFace_})
        glDeleteProgram(p->program);
    glDeleteProgram(present_.program);  // where it never reached the presenter
}

bool GlExecutor::Impl::Init(std::string* error) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer = name != nullptr ? name : "";
    if (!CheckContext(major, minor, error)) return false;

    if (!programs.Build(remapDepth, error)) return false;
    state.SetMatrixUniforms(programs.Plain().world, programs.Plain().view,
                            programs.Plain().projection);
    glUseProgram(programs.Plain().program);
    glGenVertexArrays(1, &vao);
    glGenVertexArrays(1, &edgeVao);
    glGenBuffers(1, &edgeVbo);
    glBindVertexArray(edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(12));
    faces.Init();
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    glVertexAttrib1f(1, 0.0f);
    if (!target.Build(0, renderer, error)) return false;
    presenter.Init(target.Framebuffer(), target.ColourTexture(), programs.TakePresent());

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
    WarmUp();
    if (glGetError() != GL_NO_ERROR) {
        *error = "OpenGL set-up failed on " + renderer;
        return false;
    }
    return true;
}

// A software renderer builds the code of a draw the first time it draws with
// a program in a layout and pipeline state it has not drawn with before, which
// takes it milliseconds (llvmpipe: about 5 ms for the exact variant, first
// needed in the frame where the ground reaches behind the eye, as the intro
// ends). So each outlined faces' program draws one small triangle here, in
// each layout and in the state the frames draw it with (opaque and
// depth-tested), and the plain program in each of its states, on the target
// cleared before and after: no frame shows it.
void GlExecutor::Impl::WarmUp() {
    const ProgramInfo& plain = programs.Plain();
    const ProgramInfo& face = programs.Face();
    const ProgramInfo& exactFace = programs.ExactFace();
    const ProgramInfo& linearFace = programs.LinearFace();
    const ProgramInfo& sharedFace = programs.SharedFace();
    const float corners[3][3] = {{-0.5f, -0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    std::vector<uint8_t> mesh(3 * kMeshCorner), stream(3 * kStreamCorner),
        sharedCorners(3 * kSharedCorner);
    for (int k = 0; k < 3; ++k) {
        uint8_t* m = mesh.data() + k * kMeshCorner;
        uint8_t* q = stream.data() + k * kStreamCorner;
        uint8_t* v = sharedCorners.data() + k * kSharedCorner;
        for (int n = 0; n < 3; ++n) {
            std::memcpy(m + 12 * n, corners[(k + n) % 3], 12);
            std::memcpy(q + 12 * n, corners[(k + n) % 3], 12);
        }
        for (uint8_t* c : {m + 36, q + 36}) {
            c[0] = k == 0, c[1] = k == 1, c[2] = k == 2;
            c[3] = 7;  // every side outlined
        }
        std::memset(q + 40, 0xFF, 4);
        std::memcpy(v, corners[k], 12);
        v[12 + k] = 1;
        v[15] = 7;
    }
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    const Matrix identity = MatrixIdentity();
    auto use = [&](const ProgramInfo& p) {
        glUseProgram(p.program);
        for (const GLint at : {p.world, p.view, p.projection, p.toClip})
            if (at >= 0) glUniformMatrix4fv(at, 1, GL_FALSE, &identity.m[0][0]);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        glVertexAttrib4fv(gl::kColourAttribute, grey);
    };
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // A large mesh's faces, their outline colour one for all; a run of
    // small faces, each corner with its own.
    const struct {
        GLuint vertexArray, buffer;
        const std::vector<uint8_t>& bytes;
        GLsizei stride;
        bool colourEach;
    } layouts[] = {{faces.Arrays().mesh, buffers[0], mesh, kMeshCorner, false},
                   {faces.Arrays().stream, buffers[1], stream, kStreamCorner, true}};
    for (const auto& l : layouts) {
        glBindVertexArray(l.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, l.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(l.bytes.size()), l.bytes.data(),
                     GL_STATIC_DRAW);
        gl::SetFaceLayout(l.stride, l.colourEach);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (!l.colourEach) glVertexAttrib4fv(4, white);
        for (const ProgramInfo* p : {&face, &exactFace, &linearFace}) {
            if (p->program == 0) continue;
            use(*p);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    if (sharedFace.program != 0) {
        glBindVertexArray(faces.Arrays().shared);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sharedCorners.size()),
                     sharedCorners.data(), GL_STATIC_DRAW);
        gl::SetSharedLayout();
        use(sharedFace);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // The plain program in each state a frame may draw it with: depth-tested
    // or not (as the messages are), blended or not.
    glUseProgram(plain.program);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    const float translucent[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    glVertexAttrib4fv(gl::kColourAttribute, translucent);
    for (const GLint at : {plain.world, plain.view, plain.projection})
        glUniformMatrix4fv(at, 1, GL_FALSE, &identity.m[0][0]);
    for (const bool depthTested : {true, false}) {
        depthTested ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        for (const bool blended : {false, true}) {
            blended ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(3, buffers);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A large mesh's coloured vertices, kSharedCorner bytes each.
void gl::SetSharedLayout() {
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kSharedCorner, nullptr);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, kSharedCorner,
                          reinterpret_cast<const void*>(12));
}

void gl::SetFaceLayout(GLsizei faceStride, bool colourEach) {
    for (GLuint a : {0u, 1u, 2u, 3u}) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, faceStride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, faceStride, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, faceStride, reinterpret_cast<const void*>(24));
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, faceStride,
                          reinterpret_cast<const void*>(36));
    if (colourEach) {
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, faceStride,
                              reinterpret_cast<const void*>(40));
    }
}

bool gl::Programs::Build(bool remapDepth, std::string* error) {
    const std::string header =
        std::string(gl::kShaderVersion) + (remapDepth ? "#define REMAP_DEPTH 1\n" : "");
    if (!Link(header + kVertexShader, header + kFragmentShader, &plain_, error)) return false;
    if (!Link(header + kFaceVertexShader, header + kFaceFragmentShader, &face_, error))
        return false;
    const std::string exact = header + "#define EXACT 1\n";
    if (!Link(exact + "#define SCREEN_LINEAR\n" + kFaceVertexShader,
              exact + "#define SCREEN_LINEAR\n" + kFaceFragmentShader, &exactFace_, error))
        return false;
    return BuildOwn(header, exact, kFaceVertexShader, kFaceFragmentShader, error);
}

bool gl::Programs::Link(const std::string& vertexSource, const std::string& fragmentSource,
                        ProgramInfo* out, std::string* error) {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, error);
    if (vs == 0) return false;
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    const GLuint p = glCreateProgram();
    out->program = p;
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        *error = std::string("shader link failed: ") + log;
        return false;
    }
    out->world = glGetUniformLocation(p, "world");
    out->view = glGetUniformLocation(p, "view");
    out->projection = glGetUniformLocation(p, "projection");
    out->toClip = glGetUniformLocation(p, "toClip");
    return true;
}

gl::RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    const GLuint renderbuffers[] = {depthRb_, colourRb_};
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteTextures(1, &texture_);
}

bool gl::RenderTarget::Build(int samples, const std::string& renderer, std::string* error) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &depthRb_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (samples == 0) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, FRAME_WIDTH, FRAME_HEIGHT, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        // One level, read texel for pixel or nearest to it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    } else {
        glGenRenderbuffers(1, &colourRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, colourRb_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, FRAME_WIDTH,
                                         FRAME_HEIGHT);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourRb_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, FRAME_WIDTH,
                                     FRAME_HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        *error = "the 800 x 600 offscreen framebuffer is incomplete on " + renderer;
        return false;
    }
    return true;
}

std::unique_ptr<GlExecutor> GlExecutor::Create(std::string* error) {
    auto impl = std::make_unique<Impl>();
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
