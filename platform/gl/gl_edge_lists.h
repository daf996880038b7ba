// Edge lists of the large indexed meshes: every edge once with the triangles
// beside it, kept for the few meshes drawn lately.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_api.h"

namespace platform::gl {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The edges of an indexed triangle list, each once, with the one or two
// triangles they border.
struct EdgeList {
    uint64_t indexBufferId = 0, version = 0;
    uint32_t startIndex = 0, triangles = 0, baseVertex = 0;
    uint64_t lastFrame = 0;
    std::vector<uint32_t> corners;  // 3 vertex numbers a triangle, base vertex included
    std::vector<uint32_t> edges;    // a, b, first triangle, second triangle or kNone
    uint32_t lastVertex = 0;
    // The mesh's triangles with their corners apart, for drawing it with its
    // outlines (kMeshCorner bytes a corner), built on first use for one
    // version of the vertices.
    GLuint faceBuffer = 0;
    uint64_t faceVertexId = 0, faceVertexVersion = ~0ull;
    // Where every triangle's three corners can be told apart by a colour of
    // their vertex (0, 1 or 2, as on a triangular lattice), the mesh's own
    // vertices with that colour (kSharedCorner bytes a vertex, from the base
    // vertex on), built with the face buffer: a triangle well inside the
    // picture then shares its corners with its neighbours.
    GLuint sharedBuffer = 0;
    bool coloured = false;
};

// Colours the mesh's vertices (`colours`, from the base vertex on) 0, 1 or 2 so
// that the three corners of every triangle differ; false where that cannot be
// done (as around an inner vertex with an odd count of triangles about it,
// or where a triangle has a corner twice).
bool ColourCorners(const EdgeList& e, std::vector<uint8_t>* colours);

class EdgeLists {
  public:
    EdgeLists() = default;
    EdgeLists(const EdgeLists&) = delete;
    EdgeLists& operator=(const EdgeLists&) = delete;
    ~EdgeLists();

    // The edge list of an indexed draw's triangles, built now if there is
    // none for its indices as they stand (the one drawn longest ago giving
    // way to it), marked as used in `frame`.
    EdgeList& Of(const DrawCall& d, uint64_t frame);

  private:
    std::vector<EdgeList> lists_;
};

}  // namespace platform::gl
