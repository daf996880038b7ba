// The state cache: what the pipeline holds now, so that a draw sends only the
// state that differs from the draw before it, and the colour a draw's
// ambient and material give.
#include "platform/gl/gl_executor_impl.h"

#include <algorithm>
#include <cstring>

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

}  // namespace gl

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

void GlExecutor::Impl::ApplyState(const FrameRecord& frame, const DrawCall& draw,
                                  int8_t lineOffset) {
    const DrawState& d = frame.StateOf(draw);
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
    gl::ColourOf(frame, draw, c);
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
        glVertexAttrib4fv(gl::kColourAttribute, c);
        std::memcpy(colour, c, sizeof c);
    }
    if (draw.world != world) {
        glUniformMatrix4fv(worldLoc, 1, GL_FALSE, &frame.matrices[draw.world].m[0][0]);
        world = draw.world;
    }
    if (draw.view != view) {
        glUniformMatrix4fv(viewLoc, 1, GL_FALSE, &frame.matrices[draw.view].m[0][0]);
        view = draw.view;
    }
    if (draw.projection != projection) {
        glUniformMatrix4fv(projectionLoc, 1, GL_FALSE, &frame.matrices[draw.projection].m[0][0]);
        projection = draw.projection;
    }
}

}  // namespace platform
