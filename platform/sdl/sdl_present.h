// Shows the executor's finished picture in an SDL window, letterboxed: drawn
// by OpenGL into the window's buffer and swapped, or, on a software renderer,
// scaled on the processor into the window's own pixels.
#pragma once

#include "platform/gl/gl_executor.h"

struct SDL_Window;

namespace platform {

class SdlPresenter {
  public:
    // The window whose OpenGL context the executor draws in; both outlive
    // the presenter.
    SdlPresenter(SDL_Window* window, GlExecutor* executor);

    // The last frame into the window.
    void Present();

  private:
    // False when the window offers no pixels in a layout known here.
    bool PresentOnProcessor();

    SDL_Window* window_;
    GlExecutor* executor_;
    PresentWay way_;
};

}  // namespace platform
