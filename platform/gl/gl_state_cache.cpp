// The state cache: what the pipeline holds now, so that a draw sends only the
// state that differs from the draw before it, and the colour a draw's
// ambient and material give.
#include "platform/gl/gl_state_cache.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

namespace gl {

void ColourOf(const FrameRecord& frame, const DrawCall& draw, float out[4]) {
    // Lighting with no light: ambient state x material ambient, clamped.
    const DrawState& d = frame.StateOf(draw);
    const float ambient[3] = {static_cast<float>((d.ambient >> 16) & 0xFF) / 255.0f,
                              static_cast<float>((d.ambient >> 8) & 0xFF) / 255.0f,
                              static_cast<float>(d.ambient & 0xFF) / 255.0f};
    const float material[3] = {d.materialAmbient.r, d.materialAmbient.g, d.materialAmbient.b};
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(ambient[i] * material[i], 0.0f, 1.0f);
    out[3] = std::clamp(d.materialAlpha, 0.0f, 1.0f);
}

void StateCache::Reset(GLuint program, GLuint vao) {
    fill_ = cull_ = kNoneState;
    depth_ = blend_ = -1;
    colour_[0] = colour_[1] = colour_[2] = colour_[3] = -1.0f;
    world_ = view_ = projection_ = kNoneState;
    polygonOffset_ = 0;
    glDisable(GL_POLYGON_OFFSET_LINE);
    glUseProgram(program);
    glBindVertexArray(vao);
    glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
}

void StateCache::Apply(const FrameRecord& frame, const DrawCall& draw, int8_t lineOffset) {
    const DrawState& d = frame.StateOf(draw);
    if (lineOffset != polygonOffset_) {
        if (lineOffset == 0) {
            glDisable(GL_POLYGON_OFFSET_LINE);
        } else {
            glEnable(GL_POLYGON_OFFSET_LINE);
            glPolygonOffset(lineOffset, lineOffset);
        }
        polygonOffset_ = lineOffset;
    }
    if (d.fillMode != fill_) {
        glPolygonMode(GL_FRONT_AND_BACK, d.fillMode == FILL_WIREFRAME ? GL_LINE : GL_FILL);
        fill_ = d.fillMode;
    }
    if (d.cullMode != cull_) {
        if (d.cullMode == CULL_CCW || d.cullMode == CULL_CW) {
            glEnable(GL_CULL_FACE);
            glFrontFace(d.cullMode == CULL_CCW ? GL_CW : GL_CCW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        cull_ = d.cullMode;
    }
    if (static_cast<int>(d.zEnable) != depth_) {
        if (d.zEnable)
            glEnable(GL_DEPTH_TEST);  // GL_LEQUAL, with writes
        else
            glDisable(GL_DEPTH_TEST);  // and so no writes either
        depth_ = d.zEnable;
    }
    // Blending at alpha 1 gives the source exactly: it is skipped, which
    // spares the read of the target. Without blending the alpha written is
    // 1, so the picture stays opaque.
    float c[4];
    gl::ColourOf(frame, draw, c);
    const bool blended = d.alphaBlend && c[3] < 1.0f;
    if (!blended) c[3] = 1.0f;
    if (static_cast<int>(blended) != blend_) {
        if (blended)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blend_ = blended;
    }
    if (std::memcmp(c, colour_, sizeof c) != 0) {
        glVertexAttrib4fv(gl::kColourAttribute, c);
        std::memcpy(colour_, c, sizeof c);
    }
    if (draw.world != world_) {
        glUniformMatrix4fv(worldLoc_, 1, GL_FALSE, &frame.matrices[draw.world].m[0][0]);
        world_ = draw.world;
    }
    if (draw.view != view_) {
        glUniformMatrix4fv(viewLoc_, 1, GL_FALSE, &frame.matrices[draw.view].m[0][0]);
        view_ = draw.view;
    }
    if (draw.projection != projection_) {
        glUniformMatrix4fv(projectionLoc_, 1, GL_FALSE, &frame.matrices[draw.projection].m[0][0]);
        projection_ = draw.projection;
    }
}

void StateCache::SetWorldIdentity() {
    const Matrix identity = MatrixIdentity();
    glUniformMatrix4fv(worldLoc_, 1, GL_FALSE, &identity.m[0][0]);
    world_ = kNoneState;
}

}  // namespace gl

}  // namespace platform
