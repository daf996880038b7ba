#include "platform/gl_executor.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace platform {

PixelRect LetterboxRect(int drawableWidth, int drawableHeight) {
    if (drawableWidth <= 0 || drawableHeight <= 0) return {0, 0, 0, 0};
    const int64_t w = drawableWidth, h = drawableHeight;
    int64_t outW, outH;
    if (w * FRAME_HEIGHT >= h * FRAME_WIDTH) {
        outH = h;  // wider than 4:3: bars left and right
        outW = h * FRAME_WIDTH / FRAME_HEIGHT;
    } else {
        outW = w;  // taller than 4:3: bars above and below
        outH = w * FRAME_HEIGHT / FRAME_WIDTH;
    }
    return {static_cast<int>((w - outW) / 2), static_cast<int>((h - outH) / 2),
            static_cast<int>(outW), static_cast<int>(outH)};
}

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

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Indexed meshes at least this large are culled on the processor first, and
// their wireframes are drawn as a list of their visible edges, each once,
// instead of three lines for every triangle.
constexpr uint32_t kEdgeListTriangles = 1024;
// The smallest depth step that a 24-bit buffer keeps, as a polygon offset unit.
constexpr float kDepthUnit = 1.0f / 16777216.0f;
// Unused GPU copies are dropped after this many frames without a draw.
constexpr uint64_t kBufferSweepFrames = 256;

struct GpuBuffer {
    GLuint name = 0;
    uint64_t version = ~0ull;
    uint64_t lastFrame = 0;
    // Largest index of the index ranges drawn from this buffer, per version.
    struct Range {
        uint32_t start, count;
        uint64_t version;
        uint32_t maxIndex;
    };
    std::vector<Range> ranges;
};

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

// The edges of an indexed triangle list, each once, with the one or two
// triangles they border.
struct EdgeList {
    uint64_t indexBufferId = 0, version = 0;
    uint32_t startIndex = 0, triangles = 0, baseVertex = 0;
    uint64_t lastFrame = 0;
    std::vector<uint32_t> corners;  // 3 vertex numbers a triangle, base vertex included
    std::vector<uint32_t> edges;    // a, b, first triangle, second triangle or kNone
    uint32_t lastVertex = 0;
};

struct ClipPoint {
    float x, y, z, w;
};

// Which clip planes a point lies outside of, one bit each: a triangle with
// all three corners outside the same plane has nothing in view.
uint8_t OutsideOf(const ClipPoint& c) {
    return static_cast<uint8_t>((c.x < -c.w ? 1 : 0) | (c.x > c.w ? 2 : 0) | (c.y < -c.w ? 4 : 0) |
                                (c.y > c.w ? 8 : 0) | (c.z < 0.0f ? 16 : 0) | (c.z > c.w ? 32 : 0));
}

// Twice the signed screen area of a triangle, times the product of its three
// w: its sign tells the facing, also for corners behind the eye.
float FacingOf(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
    return a.x * (b.y * c.w - b.w * c.y) - a.y * (b.x * c.w - b.w * c.x) +
           a.w * (b.x * c.y - b.y * c.x);
}

// The corners of a large mesh in clip space with their outside bits, for one
// set of matrices and one version of the vertices: the solid and the
// wireframe draw of the terrain share them.
struct ClipSpace {
    uint64_t vertexId = 0, vertexVersion = ~0ull;
    uint32_t stride = 0, first = 0, last = 0;
    Matrix world{}, view{}, projection{};
    std::vector<ClipPoint> points;
    std::vector<uint8_t> outside;
};

ClipPoint Times(const ClipPoint& p, const Matrix& m) {
    ClipPoint r;
    float* out = &r.x;
    for (int j = 0; j < 4; ++j)
        out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + p.w * m.m[3][j];
    return r;
}

bool IsTriangles(const DrawCall& d) {
    return d.primitive != PrimitiveType::LineStrip;
}

// The same triangles in the same place: a wireframe draw and a solid draw of
// one object.
bool SameGeometry(const FrameRecord& frame, const DrawCall& a, const DrawCall& b) {
    if (a.primitive != b.primitive || a.indexed != b.indexed || a.vertices != b.vertices ||
        a.stride != b.stride || a.startVertex != b.startVertex ||
        a.primitiveCount != b.primitiveCount)
        return false;
    if (a.indexed && (a.indices != b.indices || a.startIndex != b.startIndex)) return false;
    const uint32_t ma[3] = {a.world, a.view, a.projection}, mb[3] = {b.world, b.view, b.projection};
    for (int i = 0; i < 3; ++i)
        if (ma[i] != mb[i] &&
            std::memcmp(&frame.matrices[ma[i]], &frame.matrices[mb[i]], sizeof(Matrix)) != 0)
            return false;
    return true;
}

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

void ColourOf(const DrawCall& d, float out[4]) {
    // Lighting with no light: ambient state x material ambient, clamped.
    const float ambient[3] = {static_cast<float>((d.ambient >> 16) & 0xFF) / 255.0f,
                              static_cast<float>((d.ambient >> 8) & 0xFF) / 255.0f,
                              static_cast<float>(d.ambient & 0xFF) / 255.0f};
    const float material[3] = {d.materialAmbient.r, d.materialAmbient.g, d.materialAmbient.b};
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(ambient[i] * material[i], 0.0f, 1.0f);
    out[3] = std::clamp(d.materialAlpha, 0.0f, 1.0f);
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

struct GlExecutor::Impl {
    SDL_Window* window = nullptr;
    std::string renderer;
    bool remapDepth = false;
    bool internalFormatQuery = false;
    int msaaSamples = 0;  // what the context can do for the colour target, 0 for none

    GLuint program = 0, vao = 0;
    GLint worldLoc = -1, viewLoc = -1, projectionLoc = -1, colourLoc = -1;
    GLuint fbo = 0, colourRb = 0, depthRb = 0;
    GLuint msaaFbo = 0, msaaColourRb = 0, msaaDepthRb = 0;

    std::unordered_map<uint64_t, GpuBuffer> buffers;
    uint64_t frameNumber = 0;
    bool haveFrame = false;
    bool multisampleState = false;  // the game's MultisampleAntialias render state

    // What the pipeline holds now, so that unchanged state is not sent again.
    uint32_t fill = kNone, cull = kNone;
    int depth = -1, blend = -1;
    float colour[4] = {-1, -1, -1, -1};
    uint32_t world = kNone, view = kNone, projection = kNone;
    GLuint arrayBuffer = 0, elementBuffer = 0;
    uint32_t stride = 0;
    uint64_t lastBufferId = 0;
    GpuBuffer* lastBuffer = nullptr;

    // The draws waiting to go out as one call, and their arrays (kept, so a
    // frame allocates nothing once they have grown).
    const DrawCall* batchState = nullptr;
    int8_t batchOffset = 0;
    // Per draw of the frame: how a wireframe draw's depth is nudged, -1
    // towards the eye, +1 away, 0 not.
    std::vector<int8_t> lineOffsets;
    std::vector<uint32_t> solidDraws;
    int8_t polygonOffset = 0;

    // The edge lists, the per-frame work arrays and the stream they are drawn
    // from, with a vertex array of its own (position and depth nudge).
    std::vector<EdgeList> edgeLists;
    ClipSpace clip;
    std::vector<float> slopes;  // per triangle: depth slope, or -1 when culled
    // The triangles of a large solid draw that may show, and their stream.
    std::vector<uint16_t> keptIndices;
    GLuint keptIndexBuffer = 0;
    std::vector<float> edgeVertices;
    GLuint edgeVao = 0, edgeVbo = 0;
    std::vector<GLint> firsts, baseVertices;
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    std::vector<uint32_t> stripIndices;
    GLuint stripIndexBuffer = 0;

    ~Impl();
    bool Init(std::string* error);
    bool BuildProgram(std::string* error);
    bool BuildTarget(GLuint* fb, GLuint* colour, GLuint* depth, int samples, std::string* error);
    void ResetStateCache();
    GpuBuffer* Upload(const Buffer& buffer);
    bool IndexRangeFits(GpuBuffer& gpu, const IndexBuffer& indices, uint32_t start, uint32_t count,
                        uint64_t limit);
    void PlanLineOffsets(const FrameRecord& frame);
    void AddDraw(const FrameRecord& frame, uint32_t index);
    void ApplyState(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset);
    void Flush(const FrameRecord& frame);
    void DrawStripsAsList();
    const EdgeList& EdgesOf(const DrawCall& d);
    const ClipSpace& ClipOf(const FrameRecord& frame, const DrawCall& d, uint32_t lastVertex);
    void DrawCulled(const FrameRecord& frame, const DrawCall& d, GpuBuffer* vb, int8_t lineOffset);
    void DrawEdges(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset);
    void Clear(uint32_t argb);
    void SweepBuffers();
    void Present();
};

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
    if (major * 10 + minor < 33) {
        *error = "OpenGL 3.3 is needed, the context offers " + std::to_string(major) + "." +
                 std::to_string(minor) + (renderer.empty() ? "" : " (" + renderer + ")");
        return false;
    }
    const bool clipControl = major * 10 + minor >= 45 || HasExtension("GL_ARB_clip_control");
    remapDepth = !clipControl;
    if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    internalFormatQuery = major * 10 + minor >= 42 || HasExtension("GL_ARB_internalformat_query");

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
    const std::string header =
        std::string("#version 330 core\n") + (remapDepth ? "#define REMAP_DEPTH 1\n" : "");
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

void GlExecutor::Impl::ResetStateCache() {
    fill = cull = kNone;
    depth = blend = -1;
    colour[0] = colour[1] = colour[2] = colour[3] = -1.0f;
    world = view = projection = kNone;
    polygonOffset = 0;
    glDisable(GL_POLYGON_OFFSET_LINE);
    stride = 0;
    arrayBuffer = 0;
    glUseProgram(program);
    glBindVertexArray(vao);
    glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
}

GpuBuffer* GlExecutor::Impl::Upload(const Buffer& buffer) {
    GpuBuffer* gpu;
    if (buffer.Id() == lastBufferId && lastBuffer != nullptr) {
        gpu = lastBuffer;
    } else {
        gpu = &buffers[buffer.Id()];
        lastBufferId = buffer.Id();
        lastBuffer = gpu;
    }
    gpu->lastFrame = frameNumber;
    if (gpu->version != buffer.Version()) {
        const bool first = gpu->name == 0;
        if (first) glGenBuffers(1, &gpu->name);
        // Through a binding point no draw uses, so that the vertex array's
        // bindings stay as they are. A whole new store each time: the GPU may
        // still be reading the old one.
        glBindBuffer(GL_COPY_WRITE_BUFFER, gpu->name);
        glBufferData(GL_COPY_WRITE_BUFFER, buffer.Length(), buffer.Data(),
                     first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        gpu->version = buffer.Version();
    }
    return gpu;
}

bool GlExecutor::Impl::IndexRangeFits(GpuBuffer& gpu, const IndexBuffer& indices, uint32_t start,
                                      uint32_t count, uint64_t limit) {
    for (const GpuBuffer::Range& r : gpu.ranges)
        if (r.start == start && r.count == count && r.version == indices.Version())
            return r.maxIndex < limit;
    uint16_t maxIndex = 0;
    const uint8_t* bytes = indices.Data() + static_cast<size_t>(start) * 2;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, bytes + static_cast<size_t>(i) * 2, 2);
        maxIndex = std::max(maxIndex, v);
    }
    if (gpu.ranges.size() >= 64) gpu.ranges.clear();
    gpu.ranges.push_back({start, count, indices.Version(), maxIndex});
    return maxIndex < limit;
}

// A triangle's edges drawn as lines take their depth along the edge, while the
// filled triangle's pixels beside it take the plane's: at equal depth either
// may win, and an outline drawn over its own face comes out dashed. The game
// relies on the face's depth for both: edges drawn after their face show
// whole, edges drawn before it are covered. So a wireframe draw of the same
// triangles as a solid draw earlier in the frame is pulled towards the eye by
// a pixel's depth slope, and one with its solid draw still to come is pushed
// away as much.
void GlExecutor::Impl::PlanLineOffsets(const FrameRecord& frame) {
    lineOffsets.assign(frame.draws.size(), 0);
    solidDraws.clear();
    bool anyWireframe = false;
    for (uint32_t i = 0; i < frame.draws.size(); ++i) {
        const DrawCall& d = frame.draws[i];
        if (!IsTriangles(d) || d.vertices == nullptr) continue;
        if (d.fillMode == FILL_WIREFRAME)
            anyWireframe = true;
        else
            solidDraws.push_back(i);
    }
    if (!anyWireframe || solidDraws.empty()) return;
    auto byBuffer = [&](uint32_t a, uint32_t b) {
        const VertexBuffer* va = frame.draws[a].vertices;
        const VertexBuffer* vb = frame.draws[b].vertices;
        return va != vb ? std::less<const VertexBuffer*>()(va, vb) : a < b;
    };
    std::sort(solidDraws.begin(), solidDraws.end(), byBuffer);
    for (uint32_t i = 0; i < frame.draws.size(); ++i) {
        const DrawCall& d = frame.draws[i];
        if (!IsTriangles(d) || d.fillMode != FILL_WIREFRAME || d.vertices == nullptr) continue;
        auto it =
            std::lower_bound(solidDraws.begin(), solidDraws.end(), 0u, [&](uint32_t j, uint32_t) {
                return std::less<const VertexBuffer*>()(frame.draws[j].vertices, d.vertices);
            });
        int8_t sign = 0;
        for (; it != solidDraws.end() && frame.draws[*it].vertices == d.vertices; ++it) {
            if (!SameGeometry(frame, d, frame.draws[*it])) continue;
            if (*it < i) {
                sign = -1;
                break;
            }
            sign = 1;  // drawn later; an earlier one still wins
        }
        lineOffsets[i] = sign;
    }
}

void GlExecutor::Impl::ApplyState(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset) {
    if (lineOffset != polygonOffset) {
        if (lineOffset == 0) {
            glDisable(GL_POLYGON_OFFSET_LINE);
        } else {
            glEnable(GL_POLYGON_OFFSET_LINE);
            glPolygonOffset(lineOffset, lineOffset);
        }
        polygonOffset = lineOffset;
    }
    if (d.fillMode != fill) {
        glPolygonMode(GL_FRONT_AND_BACK, d.fillMode == FILL_WIREFRAME ? GL_LINE : GL_FILL);
        fill = d.fillMode;
    }
    if (d.cullMode != cull) {
        if (d.cullMode == CULL_CCW || d.cullMode == CULL_CW) {
            glEnable(GL_CULL_FACE);
            glFrontFace(d.cullMode == CULL_CCW ? GL_CW : GL_CCW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        cull = d.cullMode;
    }
    if (static_cast<int>(d.zEnable) != depth) {
        if (d.zEnable)
            glEnable(GL_DEPTH_TEST);  // GL_LEQUAL, with writes
        else
            glDisable(GL_DEPTH_TEST);  // and so no writes either
        depth = d.zEnable;
    }
    // Blending at alpha 1 gives the source exactly: it is skipped, which
    // spares the read of the target. Without blending the alpha written is
    // 1, so the picture stays opaque.
    float c[4];
    ColourOf(d, c);
    const bool blended = d.alphaBlend && c[3] < 1.0f;
    if (!blended) c[3] = 1.0f;
    if (static_cast<int>(blended) != blend) {
        if (blended)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blend = blended;
    }
    if (std::memcmp(c, colour, sizeof c) != 0) {
        glUniform4fv(colourLoc, 1, c);
        std::memcpy(colour, c, sizeof c);
    }
    if (d.world != world) {
        glUniformMatrix4fv(worldLoc, 1, GL_FALSE, &frame.matrices[d.world].m[0][0]);
        world = d.world;
    }
    if (d.view != view) {
        glUniformMatrix4fv(viewLoc, 1, GL_FALSE, &frame.matrices[d.view].m[0][0]);
        view = d.view;
    }
    if (d.projection != projection) {
        glUniformMatrix4fv(projectionLoc, 1, GL_FALSE, &frame.matrices[d.projection].m[0][0]);
        projection = d.projection;
    }
}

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

const EdgeList& GlExecutor::Impl::EdgesOf(const DrawCall& d) {
    for (EdgeList& e : edgeLists) {
        if (e.indexBufferId == d.indices->Id() && e.version == d.indices->Version() &&
            e.startIndex == d.startIndex && e.triangles == d.primitiveCount &&
            e.baseVertex == d.startVertex) {
            e.lastFrame = frameNumber;
            return e;
        }
    }
    // Built once per index buffer version: sort every triangle side by its
    // two corners, and pair the sides that meet.
    if (edgeLists.size() >= 8) {
        auto oldest = std::min_element(
            edgeLists.begin(), edgeLists.end(),
            [](const EdgeList& a, const EdgeList& b) { return a.lastFrame < b.lastFrame; });
        edgeLists.erase(oldest);
    }
    EdgeList& e = edgeLists.emplace_back();
    e.indexBufferId = d.indices->Id();
    e.version = d.indices->Version();
    e.startIndex = d.startIndex;
    e.triangles = d.primitiveCount;
    e.baseVertex = d.startVertex;
    e.lastFrame = frameNumber;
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
    const bool cullCcw = d.cullMode == CULL_CCW, cullCw = d.cullMode == CULL_CW;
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
    ApplyState(frame, d, lineOffset);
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
    const ClipPoint* clip = cs.points.data() - cs.first;
    const uint8_t* outside = cs.outside.data() - cs.first;

    // Facing from the sign of the homogeneous determinant, which holds for
    // triangles reaching behind the eye too; the depth slope from the plane
    // z = A x + B y + C w through the three corners. A triangle wholly beyond
    // one clip plane counts as culled: its sides are out of view too.
    slopes.resize(e.triangles);
    for (uint32_t t = 0; t < e.triangles; ++t) {
        const uint32_t* corner = &e.corners[t * 3];
        if ((outside[corner[0]] & outside[corner[1]] & outside[corner[2]]) != 0) {
            slopes[t] = -1.0f;
            continue;
        }
        const ClipPoint& a = clip[corner[0]];
        const ClipPoint& b = clip[corner[1]];
        const ClipPoint& c = clip[corner[2]];
        const float det = FacingOf(a, b, c);
        const bool kept = d.cullMode == CULL_CCW  ? det < 0.0f
                          : d.cullMode == CULL_CW ? det > 0.0f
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
    if (edgeVertices.empty()) return;
    ApplyState(frame, d, 0);
    glBindVertexArray(edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(edgeVertices.size() * sizeof(float)),
                 edgeVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(edgeVertices.size() / 4));
    glBindVertexArray(vao);
    arrayBuffer = 0;  // the binding point now holds the edge stream
}

void GlExecutor::Impl::Clear(uint32_t argb) {
    // The target has no alpha of its own: it is cleared opaque and draws
    // leave it so.
    glDepthMask(GL_TRUE);
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlExecutor::Impl::SweepBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (frameNumber - it->second.lastFrame > kBufferSweepFrames) {
            glDeleteBuffers(1, &it->second.name);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
    lastBufferId = 0;
    lastBuffer = nullptr;
    // Deleting a bound buffer unbinds it.
    arrayBuffer = 0;
    elementBuffer = 0;
    stride = 0;
}

void GlExecutor::Impl::Present() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    const PixelRect r = LetterboxRect(w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (r.w > 0 && r.h > 0)
        glBlitFramebuffer(0, 0, FRAME_WIDTH, FRAME_HEIGHT, r.x, r.y, r.x + r.w, r.y + r.h,
                          GL_COLOR_BUFFER_BIT,
                          r.w == FRAME_WIDTH && r.h == FRAME_HEIGHT ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
}

GlExecutor::GlExecutor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlExecutor::~GlExecutor() = default;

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

void GlExecutor::Execute(const FrameRecord& frame) {
    Impl& s = *impl_;
    ++s.frameNumber;
    // The multisample state is set once at start-up; whatever it is at the end
    // of the commands holds for the whole frame.
    for (const Command& c : frame.commands)
        if (c.kind == CommandKind::SetRenderState && c.state == RenderState::MultisampleAntialias)
            s.multisampleState = c.value != 0;
    const bool multisample = s.multisampleState && s.msaaSamples > 0;
    if (multisample && s.msaaFbo == 0) {
        std::string ignored;
        if (!s.BuildTarget(&s.msaaFbo, &s.msaaColourRb, &s.msaaDepthRb, s.msaaSamples, &ignored))
            s.msaaSamples = 0;
    }
    const GLuint target = multisample && s.msaaSamples > 0 ? s.msaaFbo : s.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    s.ResetStateCache();
    s.PlanLineOffsets(frame);

    for (const Command& c : frame.commands) {
        if (c.kind == CommandKind::Draw) {
            if (c.value < frame.draws.size()) s.AddDraw(frame, c.value);
        } else if (c.kind == CommandKind::Clear) {
            s.Flush(frame);
            s.Clear(c.value);
        }
    }
    s.Flush(frame);

    if (target != s.fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.fbo);
        glBlitFramebuffer(0, 0, FRAME_WIDTH, FRAME_HEIGHT, 0, 0, FRAME_WIDTH, FRAME_HEIGHT,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (s.window != nullptr) s.Present();
    if (s.frameNumber % kBufferSweepFrames == 0) s.SweepBuffers();
    s.haveFrame = true;
}

void GlExecutor::Finish() {
    glFinish();
}

bool GlExecutor::ReadPixels(std::vector<uint8_t>* rgba) {
    Impl& s = *impl_;
    if (!s.haveFrame || rgba == nullptr) return false;
    constexpr size_t row = FRAME_WIDTH * 4;
    rgba->resize(row * FRAME_HEIGHT);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL reads bottom row first.
    std::vector<uint8_t> swap(row);
    for (int y = 0; y < FRAME_HEIGHT / 2; ++y) {
        uint8_t* top = rgba->data() + row * y;
        uint8_t* bottom = rgba->data() + row * (FRAME_HEIGHT - 1 - y);
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return true;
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
