// The faces that draw their own outlines: runs of small faces kept on the GPU
// while their outlines hold, and the large meshes drawn with their wireframe
// in one pass, their silhouette edges listed for the lines after them. The
// face lists, the kept runs, the vertex arrays and index stores are kept
// here; the programs and what the frame hides are passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_batching.h"
#include "platform/gl/gl_clipping.h"
#include "platform/gl/gl_edge_lists.h"
#include "platform/gl/gl_occlusion.h"
#include "platform/gl/gl_outline_plan.h"
#include "platform/gl/gl_programs.h"
#include "platform/gl/gl_state_cache.h"

namespace platform::gl {

// The attribute layout of an outlined face's corners (`stride` bytes each,
// the outline's colour with every corner where `colourEach`), or of a large
// mesh's coloured vertices, in the buffer bound to GL_ARRAY_BUFFER, for the
// vertex array bound now.
void SetFaceLayout(GLsizei stride, bool colourEach);
void SetSharedLayout();

// What drawing the outlined faces takes from the rest of the frame: the
// pipeline's state and the array binding it leaves changed, the plain
// program to go back to, the face programs, the switches for the linear
// variant and the shared corners, and what nearer faces hide, with this
// frame's counts.
struct FaceContext {
    StateCache& state;
    GLuint& arrayBuffer;
    GLuint plainProgram, vao;
    const ProgramInfo &face, &exactFace, &linearFace, &sharedFace;
    bool linear, sharing, hiding;
    Occlusion& occlusion;
    const OutlinePlan& plan;
    uint32_t &hidden, &shared, &linearDrawn;

    // Whether the points' shape, grown by `margin` pixels, lies within a
    // nearer face and beyond it, one that the draws first to last may be
    // drawn with in either order; counted as hidden if so.
    bool Hidden(const ScreenPoint* points, int count, float margin, uint32_t first, uint32_t last) {
        return HiddenBehindNearer(occlusion, plan, points, count, margin, first, last, hidden);
    }
};

class OutlinedFaces {
  public:
    OutlinedFaces() = default;
    OutlinedFaces(const OutlinedFaces&) = delete;
    OutlinedFaces& operator=(const OutlinedFaces&) = delete;
    ~OutlinedFaces();

    // The vertex arrays, made with the context: the small faces' stream
    // (44 bytes a corner, its outline colour with it), the large meshes'
    // faces (40 bytes, one outline colour for the draw) and their coloured
    // vertices (16 bytes). Their buffers are bound, and their layout set,
    // when drawn.
    struct VertexArrays {
        GLuint stream = 0, mesh = 0, shared = 0;
    };
    void Init();
    const VertexArrays& Arrays() const { return arrays_; }

    // The batcher's waiting run of small faces with their outlines.
    void DrawRun(const FrameRecord& frame, const Batcher& run, FaceContext& ctx);
    // Large solid mesh `d` and its wireframe `wire` in one pass, from its
    // edge list and clip space; then lists its silhouette edges, as pairs of
    // ends of four floats, in `edgeVertices` for the wireframe's lines.
    void DrawLitMesh(const FrameRecord& frame, const DrawCall& d, const DrawCall& wire, EdgeList& e,
                     const ClipSpace& cs, FaceContext& ctx);
    void ListSilhouettes(const FrameRecord& frame, const DrawCall& d, const DrawCall& wire,
                         const EdgeList& e, const ClipSpace& cs, FaceContext& ctx,
                         std::vector<float>& edgeVertices) const;

  private:
    // Outlined runs kept on the GPU, by what they were built from.
    struct OutlinedRun {
        uint64_t key = 0;
        GLuint buffer = 0;
        std::vector<uint8_t> corners;
    };

    // The list an outlined triangle goes in: exactIndices_ where it reaches
    // behind the eye, linearIndices_ where it lies wholly within the picture
    // (and the linear variant is on), else faceIndices_.
    std::vector<uint32_t>& FaceListFor(bool behind, bool withinPicture, const FaceContext& ctx);
    bool FaceListsEmpty() const {
        return faceIndices_.empty() && linearIndices_.empty() && exactIndices_.empty();
    }
    // Draws the triangles listed in faceIndices_ through the face program,
    // those in linearIndices_ through its linear variant and those in
    // exactIndices_ through its exact one, from the face stream bound now,
    // and empties the lists; they are uploaded as one store of 16-bit
    // indices where `shortIndices`, else 32-bit. With `startEarly` the
    // rasterizer is set going on the first half of the faces while the rest
    // is handed over.
    void DrawFaceLists(const FrameRecord& frame, const DrawCall& d, bool shortIndices,
                       bool startEarly, FaceContext& ctx);
    // The triangles listed in sharedIndices_ through the shared variant,
    // from the mesh's coloured vertices, in two halves like the above.
    void DrawSharedFaces(const FrameRecord& frame, const DrawCall& d, const EdgeList& e,
                         FaceContext& ctx);
    // `count` indices of triangles from place `first` of the bound index
    // store (of `size`-byte indices), with `inHalves` in two draws.
    static void DrawTriangleIndices(GLenum type, size_t size, size_t first, size_t count,
                                    bool inHalves);
    static void UseFaceProgram(const FrameRecord& frame, const DrawCall& d, const ProgramInfo& p);
    static void UsePlainProgram(const FaceContext& ctx);
    // The buffers a large mesh is drawn with its outlines from.
    static void BuildFaceBuffers(const DrawCall& d, EdgeList& e, const FaceContext& ctx);

    VertexArrays arrays_;
    GLuint faceIndexBuffer_ = 0, sharedIndexBuffer_ = 0;
    std::vector<OutlinedRun> outlinedRuns_;
    // Per triangle of the large mesh drawn last: 0 not shown, else which
    // way it faces (1 one way, 2 the other), for its silhouette.
    std::vector<uint8_t> keptTriangle_;
    std::vector<uint32_t> faceIndices_, exactIndices_, linearIndices_;
    std::vector<uint16_t> sharedIndices_;  // vertex numbers from the base vertex
    std::vector<uint16_t> shortIndices_;   // the face lists as 16-bit indices
};

}  // namespace platform::gl
