// Shows the executor's finished picture in an SDL window, letterboxed: drawn
// by OpenGL into the window's buffer and swapped, or, on a software renderer,
// scaled on the processor into the window's own pixels. The picture is made
// ready first and goes to the window later, when the frame loop's wait says
// (just before the frame's deadline): the swap, or the copy of the pixels.
#pragma once

#include "platform/gl/gl_executor.h"

struct SDL_Window;

namespace platform {

class SdlPresenter {
  public:
    // The window whose OpenGL context the executor draws in; both outlive
    // the presenter. With `vsync`, the swap waits for the screen's refresh
    // where the driver offers it.
    SdlPresenter(SDL_Window* window, GlExecutor* executor, bool vsync);

    // The last frame into the window's buffer or pixels, ready to be shown
    // (the first of all is shown at once).
    void Present();
    // Shows what Present made ready, if anything: false when nothing waited.
    bool Show();

  private:
    void Prepare();
    // From the first picture drawn by OpenGL on (the swap's wait for the
    // refresh is of no use to pixels copied on the processor, and costs the
    // software renderer time as the game starts).
    void UseGl();
    // False when the window offers no pixels in a layout known here.
    bool PresentOnProcessor();

    SDL_Window* window_;
    GlExecutor* executor_;
    PresentWay way_;
    bool vsync_;
    enum class Waiting { Nothing, Swap, Pixels } waiting_ = Waiting::Nothing;
    bool shownAny_ = false;
};

}  // namespace platform
