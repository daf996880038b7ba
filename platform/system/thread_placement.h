// Where the software renderer's own threads run. Mesa's llvmpipe rasterizes on
// threads of its own ("llvmpipe-0", "llvmpipe-1", ...), woken each time part
// of a frame is handed over. A kernel that places a woken thread on the
// processor of the thread that woke it (as one that packs the virtual
// processors of a guest does) leaves them waiting behind the main thread,
// which is still handing the frame over, while another processor idles; they
// then rasterize nearly all of the frame after the main thread has finished
// with it. So, within the processors the game may use:
// - while a frame is handed over, the renderer's threads run anywhere but on
//   the main thread's processor;
// - once it is all handed over, the first of them goes to the main thread's
//   processor, where the main thread is about to wait for the picture, and the
//   others stay off it.
// Nothing is done where the game may use a single processor, where the
// renderer has no threads of its own (a GPU's driver), or where the system
// cannot place threads at all (the browser).
#pragma once

#include <memory>

namespace platform {

class RendererThreadPlacement {
  public:
    RendererThreadPlacement();
    ~RendererThreadPlacement();
    RendererThreadPlacement(const RendererThreadPlacement&) = delete;
    RendererThreadPlacement& operator=(const RendererThreadPlacement&) = delete;

    // Where the threads may run while the frame is handed over
    // (`handingOver`), or once it has been. The threads are looked up the
    // first time, once the renderer has started them.
    void Place(bool handingOver);
    // Every thread found back on every processor the game may use.
    void Spread();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
