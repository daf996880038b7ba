// The finished picture: letterboxed into a drawable, scaled on the processor
// into pixel memory, and read back for screenshots. How the picture is drawn
// into a drawable differs between the builds (gl_desktop.cpp, gl_es.cpp).
#include "platform/gl/gl_present.h"

#include <cstring>
#include <utility>

#include "platform/gl/gl_executor_impl.h"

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

}  // namespace platform

namespace platform::gl {

void FlipRows(uint8_t* pixels, size_t row, int height) {
    std::vector<uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = pixels + row * static_cast<size_t>(y);
        uint8_t* bottom = pixels + row * static_cast<size_t>(height - 1 - y);
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
}

Presenter::~Presenter() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void Presenter::Init(GLuint framebuffer, GLuint picture, GLuint program) {
    framebuffer_ = framebuffer;
    texture_ = picture;
    program_ = program;
    if (vao_ == 0) glGenVertexArrays(1, &vao_);
}

// The texel whose square holds the centre of each column and row of the
// letterbox rectangle: what a nearest-texel draw of the picture over that
// rectangle gives. Rows counted from the bottom, as the picture is read back.
void Presenter::ScaleTablesFor(const PixelRect& r) {
    if (r.w == scaledFor_.w && r.h == scaledFor_.h) return;
    columns_.resize(static_cast<size_t>(r.w));
    for (int x = 0; x < r.w; ++x)
        columns_[x] =
            static_cast<uint32_t>((2 * static_cast<int64_t>(x) + 1) * FRAME_WIDTH / (2 * r.w));
    rows_.resize(static_cast<size_t>(r.h));
    for (int y = 0; y < r.h; ++y)
        rows_[y] =
            static_cast<uint32_t>((2 * static_cast<int64_t>(y) + 1) * FRAME_HEIGHT / (2 * r.h));
    scaledFor_ = r;
}

bool Presenter::ReadPicture() {
    while (glGetError() != GL_NO_ERROR) {
    }
    picture_.resize(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, picture_.data());
    return glGetError() == GL_NO_ERROR;
}

bool Presenter::Scale(int width, int height, uint8_t* out, size_t pitch, bool redInThirdByte) {
    if (!ReadPicture()) return false;
    const PixelRect r = LetterboxRect(width, height);
    ScaleTablesFor(r);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + pitch * static_cast<size_t>(y);
        const int j = r.h - 1 - (y - r.y);  // the rectangle's row, from the bottom
        if (j < 0 || j >= r.h || r.w <= 0) {
            std::memset(row, 0, rowBytes);
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(r.x) * 4);
        std::memset(row + static_cast<size_t>(r.x + r.w) * 4, 0,
                    static_cast<size_t>(width - r.x - r.w) * 4);
        uint32_t* pixels = reinterpret_cast<uint32_t*>(row) + r.x;
        if (y > r.y && rows_[j] == rows_[j + 1]) {  // the row above again
            std::memcpy(pixels, reinterpret_cast<uint32_t*>(row - pitch) + r.x,
                        static_cast<size_t>(r.w) * 4);
            continue;
        }
        const uint32_t* texels = picture_.data() + static_cast<size_t>(rows_[j]) * FRAME_WIDTH;
        if (redInThirdByte) {
            for (int x = 0; x < r.w; ++x) {
                const uint32_t v = texels[columns_[x]];
                pixels[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
            }
        } else {
            for (int x = 0; x < r.w; ++x) pixels[x] = texels[columns_[x]];
        }
    }
    return true;
}

bool Presenter::Read(std::vector<uint8_t>* rgba) const {
    constexpr size_t row = FRAME_WIDTH * 4;
    rgba->resize(row * FRAME_HEIGHT);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    if (glGetError() != GL_NO_ERROR) return false;
    FlipRows(rgba->data(), row, FRAME_HEIGHT);  // GL reads bottom row first
    return true;
}

bool Presenter::ReadDrawn(int width, int height, std::vector<uint8_t>* rgba) {
    // Drawn into a framebuffer of the drawable's size, as the drawable gets it.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint target = 0, colour = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        DrawLetterboxed(width, height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glDeleteFramebuffers(1, &target);
    glDeleteTextures(1, &colour);
    FlipRows(rgba->data(), static_cast<size_t>(width) * 4, height);  // GL reads bottom row first
    return ok;
}

}  // namespace platform::gl

namespace platform {

bool GlExecutor::DrawToDefaultFramebuffer(int width, int height) {
    Impl& s = *impl_;
    if (!s.haveFrame) return false;
    if (s.intoDrawable) return true;  // the frame is there already
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.presenter.DrawLetterboxed(width, height);
    return true;
}

bool GlExecutor::ScaleToPixels(int width, int height, uint8_t* pixels, size_t pitch,
                               ChannelOrder order) {
    Impl& s = *impl_;
    if (!s.haveFrame || pixels == nullptr || width <= 0 || height <= 0 ||
        pitch < static_cast<size_t>(width) * 4)
        return false;
    return s.presenter.Scale(width, height, pixels, pitch, order == ChannelOrder::Bgra);
}

bool GlExecutor::ReadPresented(int width, int height, PresentWay way, std::vector<uint8_t>* rgba) {
    Impl& s = *impl_;
    if (!s.haveFrame || rgba == nullptr || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384)
        return false;
    const size_t row = static_cast<size_t>(width) * 4;
    rgba->assign(row * static_cast<size_t>(height), 0);
    if (way == PresentWay::Processor) {
        // In the byte order of an X window's pixels, B G R x, then back.
        if (!s.presenter.Scale(width, height, rgba->data(), row, true)) return false;
        for (size_t i = 0; i < rgba->size(); i += 4) std::swap((*rgba)[i], (*rgba)[i + 2]);
        return true;
    }
    // Drawn into the drawable, the picture has no texture to draw from.
    return !s.intoDrawable && s.presenter.ReadDrawn(width, height, rgba);
}

void GlExecutor::Finish() {
    glFinish();
}

bool GlExecutor::ReadPixels(std::vector<uint8_t>* rgba) {
    Impl& s = *impl_;
    if (!s.haveFrame || rgba == nullptr) return false;
    return s.presenter.Read(rgba);
}

}  // namespace platform
