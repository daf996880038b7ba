// The executor's parts that WebGL 2 needs in its own way: wireframes drawn as
// lines (ES has no polygon outlines) and the picture blitted into a drawable.
// Built for the web only, in place of gl_desktop.cpp (platform/CMakeLists.txt);
// gl_es.h holds the smaller stand-ins.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"
#include "platform/gl/gl_present.h"

namespace platform {

using gl::FacingOf;
using gl::kDepthUnit;
using gl::OutsideOf;
using gl::Times;

// What polygon-mode lines would draw: the three sides of every triangle that
// the culling keeps, each nudged in depth as the polygon offset would (the
// triangle's steepest depth slope per pixel, plus one unit, towards the eye
// or away as lineOffset says). The triangles' facing and slopes are worked
// out on the processor, as the edge lists of the large meshes do. The sides
// are moved to world space here and join the waiting run of lines, which is
// drawn under an identity world matrix: one draw for many wireframes.
void GlExecutor::Impl::AddWireframeAsLines(const FrameRecord& frame, const DrawCall& d,
                                           int8_t lineOffset) {
    const uint64_t vertexLimit =
        d.vertices->Length() < 12
            ? 0
            : (static_cast<uint64_t>(d.vertices->Length()) - 12) / d.stride + 1;
    const uint32_t triangles = d.primitiveCount;
    // The corners of every triangle as vertex numbers, base vertex included;
    // every second triangle of a strip has its first two corners swapped.
    std::vector<uint32_t>& corners = wireCorners;
    corners.clear();
    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t c[3];
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t at = d.primitive == PrimitiveType::TriangleList ? t * 3 + k : t + k;
            if (d.indexed) {
                uint16_t v;
                std::memcpy(&v, d.indices->Data() + (static_cast<size_t>(d.startIndex) + at) * 2,
                            2);
                c[k] = d.startVertex + v;
            } else {
                c[k] = d.startVertex + at;
            }
            if (c[k] >= vertexLimit) return;  // the whole draw is dropped, as any other
        }
        if (d.primitive == PrimitiveType::TriangleStrip && t % 2 == 1) std::swap(c[0], c[1]);
        corners.insert(corners.end(), {c[0], c[1], c[2]});
    }

    const Matrix& w = frame.matrices[d.world];
    const Matrix& v = frame.matrices[d.view];
    const Matrix& p = frame.matrices[d.projection];
    const uint8_t* bytes = d.vertices->Data();
    auto position = [&](uint32_t n) {
        float xyz[3];
        std::memcpy(xyz, bytes + static_cast<size_t>(n) * d.stride, sizeof xyz);
        return ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f};
    };
    const uint32_t cullMode = frame.StateOf(d).cullMode;
    if (wireFirst == nullptr) wireFirst = &d;
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint32_t* corner = &corners[t * 3];
        ClipPoint q[3], clipped[3];
        for (int k = 0; k < 3; ++k) {
            q[k] = position(corner[k]);
            clipped[k] = Times(Times(Times(q[k], w), v), p);
        }
        if ((OutsideOf(clipped[0]) & OutsideOf(clipped[1]) & OutsideOf(clipped[2])) != 0) continue;
        const ClipPoint& a = clipped[0];
        const ClipPoint& b = clipped[1];
        const ClipPoint& c = clipped[2];
        const float det = FacingOf(a, b, c);
        const bool kept = cullMode == CULL_CCW  ? det < 0.0f
                          : cullMode == CULL_CW ? det > 0.0f
                                                : true;
        if (!kept) continue;
        float slope = 0.0f;
        if (det != 0.0f) {
            const float detA = a.z * (b.y * c.w - b.w * c.y) - a.y * (b.z * c.w - b.w * c.z) +
                               a.w * (b.z * c.y - b.y * c.z);
            const float detB = a.x * (b.z * c.w - b.w * c.z) - a.z * (b.x * c.w - b.w * c.x) +
                               a.w * (b.x * c.z - b.z * c.x);
            slope = std::max(std::fabs(detA / det) * (2.0f / FRAME_WIDTH),
                             std::fabs(detB / det) * (2.0f / FRAME_HEIGHT));
        }
        const float nudge = lineOffset * (slope + kDepthUnit);
        ClipPoint placed[3];
        for (int k = 0; k < 3; ++k) placed[k] = Times(q[k], w);
        for (int k = 0; k < 3; ++k) {
            const ClipPoint& from = placed[k];
            const ClipPoint& to = placed[(k + 1) % 3];
            wireVertices.insert(wireVertices.end(),
                                {from.x, from.y, from.z, nudge, to.x, to.y, to.z, nudge});
        }
    }
}

// Whether a wireframe draw may join the waiting run of lines: the same
// states (colour, depth test, blending) and camera; each draw's own world
// matrix, culling and depth nudge are in its lines already.
bool GlExecutor::Impl::JoinsWireLines(const FrameRecord& frame, const DrawCall& d) const {
    const DrawCall& first = *wireFirst;
    return first.view == d.view && first.projection == d.projection &&
           (first.state == d.state || frame.StateOf(first) == frame.StateOf(d));
}

void GlExecutor::Impl::FlushWireLines(const FrameRecord& frame) {
    if (wireFirst == nullptr) return;
    const DrawCall& d = *wireFirst;
    wireFirst = nullptr;
    if (wireVertices.empty()) return;
    state.Apply(frame, d, 0);
    state.SetWorldIdentity();
    SendLines(wireVertices);
    wireVertices.clear();
}

// WebGL 2 is OpenGL ES 3.0: no clip control, so the shader moves the depth,
// and no query of a format's sample counts, so GL_MAX_SAMPLES says.
bool GlExecutor::Impl::CheckContext(int, int, std::string*) {
    remapDepth = true;
    internalFormatQuery = false;
    return true;
}

namespace {

// The picture over a canvas of its own size, texel for pixel: each pixel
// fetches its own texel, with no filtering and no place to work out. The
// corners come from their numbers, as a strip. SwiftShader draws it for a
// fraction of what a blit of the same pixels costs it, which it runs through
// its general conversion of any format to any other.
const char* const kPresentVertexShader = R"(
void main() {
    vec2 place = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(place * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragmentShader = R"(
uniform highp sampler2D picture;
out vec4 fragColour;
void main() { fragColour = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }
)";

}  // namespace

// OpenGL ES 3.0 has no screen-linear interpolation: of the programs beyond
// the common ones, only the present program.
// The shared variant, its weights made screen-linear through w; no linear
// variant, which would only trade the pixel's division for a product. And
// the present program.
bool gl::Programs::BuildOwn(const std::string& header, const std::string& exact,
                            const char* faceVertexShader, const char* faceFragmentShader,
                            std::string* error) {
    const std::string sharedHeader = exact + "#define LINEAR_BY_W 1\n#define EVERY_SIDE 1\n";
    if (!Link(sharedHeader + faceVertexShader, sharedHeader + faceFragmentShader, &sharedFace_,
              error))
        return false;
    return Link(header + kPresentVertexShader, header + kPresentFragmentShader, &present_, error);
}

GpuBuffer* GlExecutor::Impl::UploadIndices(const IndexBuffer& buffer) {
    GpuBuffer* gpu = uploads.Find(buffer);
    if (gpu->version != buffer.Version()) {
        const bool first = gpu->name == 0;
        if (first) glGenBuffers(1, &gpu->name);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->name);
        elementBuffer = gpu->name;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, buffer.Length(), buffer.Data(),
                     first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        gpu->version = buffer.Version();
    }
    return gpu;
}

}  // namespace platform

namespace platform::gl {

// The canvas is the picture's own size (the page scales it): there the
// present program draws it texel for pixel. Into a drawable of any other
// size, a blit: the picture over the letterbox rectangle of the framebuffer
// bound for drawing now, the bars cleared black.
void Presenter::DrawLetterboxed(int w, int h) {
    if (program_ != 0 && w == FRAME_WIDTH && h == FRAME_HEIGHT) {
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        return;
    }
    const PixelRect r = LetterboxRect(w, h);
    if (r.w < w || r.h < h) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (r.w <= 0 || r.h <= 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBlitFramebuffer(0, 0, FRAME_WIDTH, FRAME_HEIGHT, r.x, r.y, r.x + r.w, r.y + r.h,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace platform::gl
