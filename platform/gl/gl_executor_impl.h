// The OpenGL executor's frame (GlExecutor::Impl): it composes the parts that
// keep their own state behind their own headers (the programs, the picture's
// targets, the state cache, the GPU copies of the game's buffers, the edge
// lists, the outline plan, what nearer faces hide, the run of draws waiting
// to go out, the faces that draw their own outlines, the presenter) and runs
// the frame through them with the clipping, whose work arrays it holds.
// Here too the limits the parts agree on. Only the executor's own files
// include this; the game sees platform/gl/gl_executor.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_batching.h"
#include "platform/gl/gl_clipping.h"
#include "platform/gl/gl_edge_lists.h"
#include "platform/gl/gl_executor.h"
#include "platform/gl/gl_line_depth.h"
#include "platform/gl/gl_occlusion.h"
#include "platform/gl/gl_outline_plan.h"
#include "platform/gl/gl_outlines.h"
#include "platform/gl/gl_present.h"
#include "platform/gl/gl_programs.h"
#include "platform/gl/gl_render_target.h"
#include "platform/gl/gl_state_cache.h"
#include "platform/gl/gl_uploads.h"

namespace platform::gl {

// Indexed meshes at least this large are culled on the processor first, and
// their wireframes are drawn as a list of their visible edges, each once,
// instead of three lines for every triangle.
constexpr uint32_t kEdgeListTriangles = 1024;
// The smallest depth step that a 24-bit buffer keeps, as a polygon offset unit.
constexpr float kDepthUnit = 1.0f / 16777216.0f;

// The colour a draw's ambient state and material give (alpha as the
// material's), and whether two draws are the same triangles in the same place.
void ColourOf(const FrameRecord& frame, const DrawCall& d, float out[4]);
bool SameGeometry(const FrameRecord& frame, const DrawCall& a, const DrawCall& b);
// Whether a non-indexed draw has its matrices and `vertexCount` vertices of
// its buffer from its start vertex, positions first.
bool InRange(const FrameRecord& frame, const DrawCall& d, uint32_t vertexCount);

// The vertex attribute every program takes a draw's colour from: never an
// array, its current value set with the draw's state (it belongs to the
// context, not to a program or a vertex array). Passed on as a flat input,
// it costs the software rasterizer less than a uniform in the pixel shader:
// a frame over the whole arena, some 6 M instructions fewer.
constexpr GLuint kColourAttribute = 5;

// Bytes of an outlined face's corner: position, the other two corners and
// the corner code (the large meshes), and the outline's colour after them
// (the per-frame stream); a coloured vertex of a large mesh: its position and
// its corner code.
constexpr GLsizei kMeshCorner = 40, kStreamCorner = 44, kSharedCorner = 16;

// How far inside a nearer face a triangle's corners, or a line's ends, must
// lie to be hidden by it, in pixels: a triangle's pixels have their centres
// within it, a one-pixel line's within half a pixel of it; the rest spares
// rounding, the rasterizer's snapping and a multisampled target's samples.
constexpr float kTriangleMargin = 0.5f, kLineMargin = 1.5f;

// Largest solid draw whose triangles may carry outlines of the line draws
// over them; the walls' panels are two.
constexpr uint32_t kOutlinedFaceTriangles = 64;

}  // namespace platform::gl

namespace platform {

using gl::ClipPoint;
using gl::ClipSpace;
using gl::EdgeList;
using gl::GpuBuffer;
using gl::kEdgeListTriangles;
using gl::kLineMargin;
using gl::kMeshCorner;
using gl::kNone;
using gl::kOutlinedFaceTriangles;
using gl::kSharedCorner;
using gl::kStreamCorner;
using gl::kTriangleMargin;
using gl::ProgramInfo;
using gl::ScreenPoint;

struct GlExecutor::Impl {
    std::string renderer;
    bool remapDepth = false;
    bool internalFormatQuery = false;
    int msaaSamples = 0;  // what the context can do for the colour target, 0 for none

    gl::Programs programs;
    GLuint vao = 0;  // the plain program's
    // The picture's target: its colour a texture, which the presenter draws
    // into a drawable; and the multisampled one resolved into it, made the
    // first time the game asks for multisampling (gl_context.cpp).
    gl::RenderTarget target;
    gl::Presenter presenter;
    gl::RenderTarget msaaTarget;

    gl::GpuBuffers uploads;  // the GPU copies of the game's buffers (gl_uploads.cpp)
    bool haveFrame = false;
    // Frames drawn into the default framebuffer (DrawIntoDrawable).
    bool intoDrawable = false;
    GLuint PictureFramebuffer() const { return intoDrawable ? 0 : target.Framebuffer(); }
    bool multisampleState = false;  // the game's MultisampleAntialias render state

    // What the pipeline holds now, so that unchanged state is not sent again
    // (gl_state_cache.cpp), and the buffers bound for the plain program's
    // draws, which the batching, the clipping and the edge lists share.
    gl::StateCache state;
    GLuint arrayBuffer = 0, elementBuffer = 0;
    uint32_t stride = 0;

    // The draws waiting to go out as one call (gl_batching.cpp).
    gl::Batcher batch;
    // How each wireframe draw's depth is nudged (gl_line_depth.cpp).
    gl::LineDepth lineDepth;

    // The edge lists, the per-frame work arrays and the stream they are drawn
    // from, with a vertex array of its own (position and depth nudge).
    gl::EdgeLists edgeLists;
    ClipSpace clip;
    std::vector<float> slopes;  // per triangle: depth slope, or -1 when culled
    // The triangles of a large solid draw that may show, and their stream.
    std::vector<uint16_t> keptIndices;
    GLuint keptIndexBuffer = 0;
    std::vector<float> edgeVertices;
    GLuint edgeVao = 0, edgeVbo = 0;
#ifdef __EMSCRIPTEN__
    std::vector<uint32_t> wireCorners;  // a wireframe's triangles' corners (gl_es.cpp)
    // The run of wireframe draws waiting to go out as one list of lines, in
    // world space, and the draw whose states it is drawn with (gl_es.cpp).
    std::vector<float> wireVertices;
    const DrawCall* wireFirst = nullptr;
#endif

    // Which faces carry which outlines this frame, and which draws fold
    // together (gl_outline_plan.cpp).
    gl::OutlinePlan plan;
    // The faces that draw their own outlines (gl_outlines.cpp), and what
    // drawing them takes from the frame.
    gl::OutlinedFaces faces;
    gl::FaceContext FacesContext();

    // What nearer faces hide (gl_occlusion.cpp).
    gl::Occlusion occlusion;
    bool hiding = true;
    uint32_t hidden = 0;  // left out of this frame
    bool sharing = true;
    uint32_t shared = 0;  // triangles drawn from coloured vertices this frame
    bool linear = true;
    uint32_t linearDrawn = 0;  // triangles drawn through the linear variant this frame

    // Where the software renderer's threads run, as the system's hooks place
    // them: while the frame is handed over (`handingOver`), or once it has been.
    bool placing = true;
    ThreadHooks threadHooks;
    void PlaceRendererThreads(bool handingOver) {
        if (placing && threadHooks.place) threadHooks.place(handingOver);
    }

    ~Impl();
    bool Init(std::string* error);
    // What each build asks of its context (gl_desktop.cpp, gl_es.cpp).
    bool CheckContext(int major, int minor, std::string* error);
    void WarmUp();
    void DrawOutlinedRun(const FrameRecord& frame);
    void DrawLitMesh(const FrameRecord& frame, const DrawCall& d, const DrawCall& wire);
    // The GPU copy of an index buffer, its contents uploaded where they
    // changed: as any other on the desktop (gl_desktop.cpp); WebGL fixes a
    // buffer's kind at its first binding, so there through the element
    // binding point (gl_es.cpp).
    GpuBuffer* UploadIndices(const IndexBuffer& buffer);
    void AddDraw(const FrameRecord& frame, uint32_t index);
    void Flush(const FrameRecord& frame);
    EdgeList& EdgesOf(const DrawCall& d) {
        return edgeLists.Of(d, uploads.Frame());
    }
    const ClipSpace& ClipOf(const FrameRecord& frame, const DrawCall& d, uint32_t lastVertex);
    void DrawCulled(const FrameRecord& frame, const DrawCall& d, GpuBuffer* vb, int8_t lineOffset);
    void DrawEdges(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset);
    void DrawEdgeVertices(const FrameRecord& frame, const DrawCall& d);
    void SendLines(const std::vector<float>& vertices);
    void Clear(uint32_t argb);
#ifdef __EMSCRIPTEN__
    // A wireframe draw as its lines, WebGL having no outlines (gl_es.cpp):
    // added to the waiting run of them, which goes out as one draw once a
    // draw that does not join it comes, or the frame is flushed.
    bool JoinsWireLines(const FrameRecord& frame, const DrawCall& d) const;
    void AddWireframeAsLines(const FrameRecord& frame, const DrawCall& d, int8_t lineOffset);
    void FlushWireLines(const FrameRecord& frame);
#endif
};

}  // namespace platform
