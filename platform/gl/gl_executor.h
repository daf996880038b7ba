// Draws the recorded frames with OpenGL 3.3 core: each frame goes into an
// 800 x 600 offscreen framebuffer with the fixed-function results the game was
// written for (ambient colour only, source-alpha blending, culling of
// counter-clockwise faces, 0..1 depth). The executor knows no window: the
// system that owns one shows the finished picture through the pieces below
// (drawn letterboxed into a drawable's default framebuffer, or scaled on the
// processor into pixel memory the system describes). The picture can be read
// back for screenshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"

namespace platform {

constexpr int FRAME_WIDTH = 800;
constexpr int FRAME_HEIGHT = 600;

struct PixelRect {
    int x, y, w, h;
};

// Where the 800 x 600 picture lands in a drawable of the given size: as large
// as fits with 4:3 kept, centred, black bars on the rest. Empty for an empty
// drawable.
PixelRect LetterboxRect(int drawableWidth, int drawableHeight);

// True for the renderers that draw on the processor (Mesa's llvmpipe and
// softpipe), where multisampling multiplies the cost of every pixel.
bool IsSoftwareRenderer(const std::string& renderer);

// How a frame reaches the window: drawn by OpenGL as a rectangle of the
// picture's texels, or read back and scaled on the processor into the window's
// own pixels, which a software renderer does for a fraction of what drawing
// every window pixel costs it. Both give the same pixels, but where a window
// pixel's centre lies exactly on the edge between two texels: either is
// nearest there, and the drawn way does not always pick the same one.
enum class PresentWay { Gl, Processor };

// The bytes of a 32-bit pixel in memory: R G B A, or B G R A (an X window's).
enum class ChannelOrder { Rgba, Bgra };

// Where the software renderer's own threads run while a frame is handed over
// to it (`handingOver`) and once it all has been, and how they go back on
// every processor the game may use. The system that knows the processors
// gives these; without them the threads stay where they are.
struct ThreadHooks {
    std::function<void(bool handingOver)> place;
    std::function<void()> spread;
};

class GlExecutor : public FrameExecutor {
  public:
    // Needs a current OpenGL 3.3 core context (WebGL 2 in the browser), and
    // that context stays current for the executor's life. Every frame is
    // drawn into the executor's 800 x 600 offscreen framebuffer only, unless
    // DrawIntoDrawable says otherwise. Null with *error set when the context
    // cannot do what the executor needs.
    static std::unique_ptr<GlExecutor> Create(std::string* error);
    ~GlExecutor() override;

    void Execute(const FrameRecord& frame) override;

    // Waits until the GPU has finished every frame handed to it (for
    // measurements).
    void Finish();

    // The last executed frame, 800 x 600 RGBA, top row first. False before the
    // first frame or when the read fails.
    bool ReadPixels(std::vector<uint8_t>* rgba);

    // With `on`, the frames are drawn straight into the drawable's default
    // framebuffer rather than the offscreen one, and the picture is read
    // from there; presenting then has nothing left to do, and what presenting
    // would put in a drawable cannot be read. Only for a drawable of the
    // picture's size with a depth buffer of 24 bits or more; the picture can
    // be read only until the drawable is shown (the page's canvas, once its
    // animation frame is over). Off at first.
    void DrawIntoDrawable(bool on);

    // Draws the last frame letterboxed into the default framebuffer of a
    // drawable of width x height (the window's, the canvas's): black bars,
    // the picture nearest-texel over the rest. The caller then swaps, or lets
    // the browser show it. False before the first frame.
    bool DrawToDefaultFramebuffer(int width, int height);
    // The last frame scaled nearest-texel on the processor into width x height
    // 32-bit pixels at `pixels`, rows top first and `pitch` bytes apart (at
    // least width x 4), letterboxed with black bars, the bytes of a pixel in
    // `order`. False before the first frame or when the picture cannot be
    // read back.
    bool ScaleToPixels(int width, int height, uint8_t* pixels, size_t pitch, ChannelOrder order);
    // What presenting the last frame, the given way, puts in a drawable of
    // width x height (up to 16384 each way): RGBA, top row first. False
    // before the first frame or when it cannot be done.
    bool ReadPresented(int width, int height, PresentWay way, std::vector<uint8_t>* rgba);

    // Whether triangles and lines that cannot show are left out before they
    // reach the rasterizer: those wholly behind a nearer wall panel, a line
    // drawn again where the same opaque line is drawn already, and the edge at
    // the foot of a large mesh's slope that falls away out of sight behind a
    // nearer crest (on unless turned off; the picture is the same either way,
    // but for a stray pixel where a crest covers such an edge), and how many
    // were left out of the last frame.
    void SetHiding(bool on);
    uint32_t HiddenInLastFrame() const;
    // Whether the software renderer's own threads are kept off the main
    // thread's processor while a frame is handed over, and one of them put on
    // it once the frame is all handed over (on unless turned off; off puts
    // them back on every processor the game may use). The picture is the
    // same either way.
    void SetThreadPlacement(bool on);
    // How the threads are placed: given by the system (the hooks may be
    // empty, as in the browser).
    void SetThreadHooks(ThreadHooks hooks);

    // Whether a large mesh whose corners can be told apart by three colours
    // draws its triangles that lie within the picture from its own vertices,
    // each shaded once for the triangles around it (on where the context can
    // interpolate linearly on the screen; the picture is the same but for
    // rounding at the outlines' edges), and how many triangles went so in the
    // last frame.
    void SetSharedCorners(bool on);
    uint32_t SharedInLastFrame() const;
    // Whether the outlined triangles that lie wholly within the picture, and
    // do not share their corners, find their outlines with no division in
    // the pixel (on where the context can interpolate linearly on the screen;
    // the picture is the same but for rounding at the outlines' edges), and
    // how many triangles went so in the last frame.
    void SetLinearFaces(bool on);
    uint32_t LinearInLastFrame() const;

    // What the game's multisample probe may rely on: none on a software
    // renderer.
    MultisampleSupport QueryMultisampleSupport() const;

    // GL_RENDERER of the context, for messages.
    const std::string& Renderer() const;

    struct Impl;

  private:
    explicit GlExecutor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
