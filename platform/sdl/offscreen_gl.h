// An OpenGL 3.3 core context with no window on any screen, for the harness,
// the pixel tests and the benchmarks: SDL's offscreen video driver (EGL, Mesa
// llvmpipe on a machine without a GPU) with a GlExecutor drawing into it.
#pragma once

#include <memory>
#include <string>

#include "platform/gl/gl_executor.h"
#include "platform/system/thread_placement.h"

struct SDL_Window;

namespace platform {

class OffscreenGl {
  public:
    // Null with *error set (one line) when no such context can be had. The
    // surface's default framebuffer gets a depth buffer of `depthBits`, for
    // an executor that draws into it (GlExecutor::DrawIntoDrawable); by
    // default it has none.
    static std::unique_ptr<OffscreenGl> Create(std::string* error, int depthBits = 0);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    GlExecutor& Executor() { return *executor_; }

  private:
    OffscreenGl() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    RendererThreadPlacement threads_;
    std::unique_ptr<GlExecutor> executor_;
    bool videoStarted_ = false;
};

}  // namespace platform
