// Shows the executor's finished picture on the page's canvas, which is the
// picture's own size (the page scales it); the browser shows it once the
// animation frame's callback returns.
#pragma once

#include "platform/gl/gl_executor.h"

namespace platform {

class CanvasPresenter {
  public:
    // The executor draws in the canvas's WebGL context, of width x height
    // pixels; it outlives the presenter.
    CanvasPresenter(GlExecutor* executor, int width, int height)
        : executor_(executor), width_(width), height_(height) {}

    // The last frame copied to the canvas.
    void Present();

  private:
    GlExecutor* executor_;
    int width_, height_;
};

}  // namespace platform
