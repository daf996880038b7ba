// The finished picture on its way out of the executor: drawn letterboxed into
// the framebuffer bound now, scaled on the processor into pixel memory, read
// back whole. The system that owns the window or the canvas decides which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_executor.h"

namespace platform::gl {

class Presenter {
  public:
    Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;
    ~Presenter();

    // The picture's framebuffer and its colour texture, and the program that
    // draws the texture over a rectangle (0 where the build blits instead),
    // which the presenter then owns.
    void Init(GLuint framebuffer, GLuint picture, GLuint program);
    // The framebuffer the picture is read from, where the frames are drawn
    // elsewhere than into the picture's own (GlExecutor::DrawIntoDrawable).
    void ReadFrom(GLuint framebuffer) { framebuffer_ = framebuffer; }

    // The picture letterboxed into the framebuffer bound now, of width x
    // height: the bars cleared black, the picture nearest-texel over the rest.
    // The states it needs are set here; the next frame sets its own afresh.
    void DrawLetterboxed(int width, int height);
    // The picture scaled nearest-texel into an area of width x height of
    // 32-bit pixels, rows top first and `pitch` bytes apart, letterboxed with
    // black bars; the bytes of a pixel R G B A, or B G R A with
    // `redInThirdByte`. False when the picture cannot be read back.
    bool Scale(int width, int height, uint8_t* out, size_t pitch, bool redInThirdByte);
    // The picture, 800 x 600 RGBA, top row first.
    bool Read(std::vector<uint8_t>* rgba) const;
    // What drawing the picture letterboxed into a drawable of width x height
    // gives, RGBA, top row first (`rgba` sized for it already).
    bool ReadDrawn(int width, int height, std::vector<uint8_t>* rgba);

  private:
    // The picture, rows bottom first, RGBA, into `picture_`.
    bool ReadPicture();
    void ScaleTablesFor(const PixelRect& r);

    GLuint framebuffer_ = 0, texture_ = 0, program_ = 0;
    GLuint vao_ = 0;  // no attributes: the corners come from their numbers
    // The picture read back, and which texel each column and row of the
    // letterbox rectangle shows, for the rectangle they were made for.
    std::vector<uint32_t> picture_, columns_, rows_;
    PixelRect scaledFor_{0, 0, -1, -1};
};

// Turns a picture of `height` rows of `row` bytes upside down.
void FlipRows(uint8_t* pixels, size_t row, int height);

}  // namespace platform::gl
