// The finished picture: letterboxed into the window (drawn and swapped, or
// scaled on the processor into the window's own pixels), and read
// back for screenshots.
#include "platform/gl/gl_executor_impl.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <cstring>
#include <utility>

namespace platform {

namespace {

// Turns a picture of `height` rows of `row` bytes upside down.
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

}  // namespace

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

#ifndef __EMSCRIPTEN__  // the canvas's is in gl_es.cpp
// The texel whose square holds the centre of each column and row of the
// letterbox rectangle: what a nearest-texel draw of the picture over that
// rectangle gives. Rows counted from the bottom, as the picture is read back.
void GlExecutor::Impl::ScaleTablesFor(const PixelRect& r) {
    if (r.w == scaledFor.w && r.h == scaledFor.h) return;
    scaledColumns.resize(static_cast<size_t>(r.w));
    for (int x = 0; x < r.w; ++x)
        scaledColumns[x] =
            static_cast<uint32_t>((2 * static_cast<int64_t>(x) + 1) * FRAME_WIDTH / (2 * r.w));
    scaledRows.resize(static_cast<size_t>(r.h));
    for (int y = 0; y < r.h; ++y)
        scaledRows[y] =
            static_cast<uint32_t>((2 * static_cast<int64_t>(y) + 1) * FRAME_HEIGHT / (2 * r.h));
    scaledFor = r;
}

bool GlExecutor::Impl::ReadPicture() {
    while (glGetError() != GL_NO_ERROR) {
    }
    picture.resize(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    return glGetError() == GL_NO_ERROR;
}

void GlExecutor::Impl::ScalePicture(int width, int height, uint8_t* out, size_t pitch,
                                    bool redInThirdByte) {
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
        if (y > r.y && scaledRows[j] == scaledRows[j + 1]) {  // the row above again
            std::memcpy(pixels, reinterpret_cast<uint32_t*>(row - pitch) + r.x,
                        static_cast<size_t>(r.w) * 4);
            continue;
        }
        const uint32_t* texels = picture.data() + static_cast<size_t>(scaledRows[j]) * FRAME_WIDTH;
        if (redInThirdByte) {
            for (int x = 0; x < r.w; ++x) {
                const uint32_t v = texels[scaledColumns[x]];
                pixels[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
            }
        } else {
            for (int x = 0; x < r.w; ++x) pixels[x] = texels[scaledColumns[x]];
        }
    }
}

// The picture letterboxed into the framebuffer bound now, of width x height:
// the bars cleared black, the picture drawn over the rest nearest-texel (a
// software renderer would filter every pixel of a linear scaling). The states
// it needs are set here; the next frame sets its own afresh.
void GlExecutor::Impl::DrawPresent(int w, int h) {
    const PixelRect r = LetterboxRect(w, h);
    // Only the bars need clearing: the picture covers the rest. The window's
    // buffer holds nothing of its own after a swap, so they are cleared
    // every frame.
    if (r.w < w || r.h < h) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        if (r.x > 0) {  // left and right
            glScissor(0, 0, r.x, h);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(r.x + r.w, 0, w - r.x - r.w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (r.y > 0) {  // above and below
            glScissor(0, 0, w, r.y);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(0, r.y + r.h, w, h - r.y - r.h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (r.w <= 0 || r.h <= 0) {  // no room for a picture
            glScissor(0, 0, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    if (r.w > 0 && r.h > 0) {
        glViewport(r.x, r.y, r.w, r.h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glUseProgram(present.program);
        glBindVertexArray(presentVao);
        glBindTexture(GL_TEXTURE_2D, colourTexture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

// On a software renderer a drawn present costs as much as a good part of the
// frame: the renderer shades every window pixel. Here the picture is read
// back instead and scaled into the window's own pixels, which X takes from
// shared memory. False when the window offers no such pixels in a layout
// known here.
bool GlExecutor::Impl::PresentOnProcessor() {
    if (!surfaceHinted) {
        // SDL would otherwise make the window's pixels a texture drawn by an
        // OpenGL renderer of its own: the very cost spared here.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        surfaceHinted = true;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format == nullptr || SDL_BYTEORDER != SDL_LIL_ENDIAN)
        return false;
    const Uint32 format = surface->format->format;
    bool redInThirdByte;  // the bytes of a pixel in memory: B G R x, or R G B x
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)
        redInThirdByte = true;
    else if (format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888)
        redInThirdByte = false;
    else
        return false;
    if (surface->w <= 0 || surface->h <= 0 || !ReadPicture()) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    ScalePicture(surface->w, surface->h, static_cast<uint8_t*>(surface->pixels),
                 static_cast<size_t>(surface->pitch), redInThirdByte);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(window) == 0;
}

void GlExecutor::Impl::Present() {
    // A window that cannot take the picture on the processor is drawn into by
    // OpenGL from then on.
    if (presentOnProcessor) {
        if (PresentOnProcessor()) return;
        presentOnProcessor = false;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawPresent(w, h);
    SDL_GL_SwapWindow(window);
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
        if (!s.ReadPicture()) return false;
        s.ScalePicture(width, height, rgba->data(), row, true);
        for (size_t i = 0; i < rgba->size(); i += 4) std::swap((*rgba)[i], (*rgba)[i + 2]);
        return true;
    }
    // Drawn into a framebuffer of the window's size, as the window gets it.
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
        s.DrawPresent(width, height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glDeleteFramebuffers(1, &target);
    glDeleteTextures(1, &colour);
    FlipRows(rgba->data(), row, height);  // GL reads bottom row first
    return ok;
}
#endif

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
    FlipRows(rgba->data(), row, FRAME_HEIGHT);  // GL reads bottom row first
    return true;
}

}  // namespace platform
