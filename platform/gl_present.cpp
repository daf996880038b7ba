// The finished picture: letterboxed into the window and swapped, and read
// back for screenshots.
#include "platform/gl_executor_impl.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <cstring>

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

#ifndef __EMSCRIPTEN__  // the canvas's is in gl_es.cpp
void GlExecutor::Impl::Present() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    const PixelRect r = LetterboxRect(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
    // Nearest-neighbour scaling: a software renderer would filter every
    // pixel of a linear one, a good part of a frame at large sizes. The
    // states it needs are set here; the next frame sets its own afresh.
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
    SDL_GL_SwapWindow(window);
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
    // GL reads bottom row first.
    std::vector<uint8_t> swap(row);
    for (int y = 0; y < FRAME_HEIGHT / 2; ++y) {
        uint8_t* top = rgba->data() + row * y;
        uint8_t* bottom = rgba->data() + row * (FRAME_HEIGHT - 1 - y);
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return true;
}

}  // namespace platform
