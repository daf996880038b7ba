// What the OpenGL executor's parts share: the executor's state (GlExecutor::Impl),
// the GPU copies of the game's buffers, and the limits the parts agree on. Only
// the executor's own files include this; the game sees platform/gl_executor.h.
#pragma once

#ifdef __EMSCRIPTEN__
#include "platform/gl_es.h"  // WebGL 2
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl_clipping.h"
#include "platform/gl_executor.h"

namespace platform::gl {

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

}  // namespace platform::gl

namespace platform {

using gl::ClipPoint;
using gl::ClipSpace;
using gl::EdgeList;
using gl::GpuBuffer;
using gl::kBufferSweepFrames;
using gl::kNone;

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
#ifdef __EMSCRIPTEN__
    // A wireframe draw as its lines, WebGL having no outlines (gl_es.cpp).
    void DrawWireframeAsLines(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset);
    // WebGL fixes a buffer's kind at its first binding: index buffers are
    // uploaded through the element binding point (gl_es.cpp).
    GpuBuffer* Upload(const IndexBuffer& buffer);
#endif
};

}  // namespace platform
