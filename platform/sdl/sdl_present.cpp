#include "platform/sdl/sdl_present.h"

#include <SDL.h>

#include <cstddef>

namespace platform {

SdlPresenter::SdlPresenter(SDL_Window* window, GlExecutor* executor, bool vsync)
    : window_(window),
      executor_(executor),
      way_(IsSoftwareRenderer(executor->Renderer()) ? PresentWay::Processor : PresentWay::Gl),
      vsync_(vsync) {
    // SDL would otherwise make the window's pixels a texture drawn by an
    // OpenGL renderer of its own: the very cost presenting on the processor
    // spares.
    if (way_ == PresentWay::Processor)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else
        UseGl();
}

void SdlPresenter::UseGl() {
    way_ = PresentWay::Gl;
    // The swap waits for the screen's refresh, so that a picture is never
    // shown half replaced; the frames still start on their own 24 ms
    // deadlines, the swap only queued behind the refresh. A driver that
    // refuses it shows the picture at once.
    if (!vsync_ || SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
}

// On a software renderer a drawn present costs as much as a good part of the
// frame: the renderer shades every window pixel. There the picture is read
// back instead and scaled into the window's own pixels, which X takes from
// shared memory when they are shown.
bool SdlPresenter::PresentOnProcessor() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format == nullptr || SDL_BYTEORDER != SDL_LIL_ENDIAN)
        return false;
    const Uint32 format = surface->format->format;
    ChannelOrder order;  // the bytes of a pixel in memory: B G R x, or R G B x
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)
        order = ChannelOrder::Bgra;
    else if (format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888)
        order = ChannelOrder::Rgba;
    else
        return false;
    if (surface->w <= 0 || surface->h <= 0) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const bool scaled =
        executor_->ScaleToPixels(surface->w, surface->h, static_cast<uint8_t*>(surface->pixels),
                                 static_cast<size_t>(surface->pitch), order);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return scaled;
}

void SdlPresenter::Present() {
    Prepare();
    // The first picture is shown at once: there is no picture before it to
    // keep in step with, and the game comes up sooner.
    if (!shownAny_) Show();
}

void SdlPresenter::Prepare() {
    // A window that cannot take the picture on the processor is drawn into by
    // OpenGL from then on.
    if (way_ == PresentWay::Processor) {
        if (PresentOnProcessor()) {
            waiting_ = Waiting::Pixels;
            return;
        }
        UseGl();
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    executor_->DrawToDefaultFramebuffer(w, h);
    waiting_ = Waiting::Swap;
}

bool SdlPresenter::Show() {
    const Waiting waiting = waiting_;
    waiting_ = Waiting::Nothing;
    if (waiting == Waiting::Nothing) return false;
    shownAny_ = true;
    if (waiting == Waiting::Pixels) {
        if (SDL_UpdateWindowSurface(window_) == 0) return true;
        // A window whose pixels cannot be shown is drawn into by OpenGL, from
        // this picture on.
        UseGl();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        executor_->DrawToDefaultFramebuffer(w, h);
    }
    SDL_GL_SwapWindow(window_);
    return true;
}

}  // namespace platform
