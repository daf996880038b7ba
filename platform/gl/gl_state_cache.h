// The state cache: what the pipeline holds now for the plain program, so
// that a draw sends only the state that differs from the draw before it.
#pragma once

#include <cstdint>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_api.h"

namespace platform::gl {

class StateCache {
  public:
    // Where the plain program takes its three matrices.
    void SetMatrixUniforms(GLint world, GLint view, GLint projection) {
        worldLoc_ = world;
        viewLoc_ = view;
        projectionLoc_ = projection;
    }
    // At the start of a frame: nothing is known to be set, the line offset is
    // off, and `program` with its vertex array `vao` is in use over the whole
    // picture.
    void Reset(GLuint program, GLuint vao);
    // The draw's fill, culling, depth test, blending, colour and matrices, and
    // the depth nudge of its outlines (-1 towards the eye, +1 away, 0 none).
    void Apply(const FrameRecord& frame, const DrawCall& draw, int8_t lineOffset);
    // The world matrix was set behind the cache's back (to the identity).
    void SetWorldIdentity();

  private:
    GLint worldLoc_ = -1, viewLoc_ = -1, projectionLoc_ = -1;
    uint32_t fill_ = kNoneState, cull_ = kNoneState;
    int depth_ = -1, blend_ = -1;
    float colour_[4] = {-1, -1, -1, -1};
    uint32_t world_ = kNoneState, view_ = kNoneState, projection_ = kNoneState;
    int8_t polygonOffset_ = 0;
    static constexpr uint32_t kNoneState = 0xFFFFFFFFu;
};

}  // namespace platform::gl
