// A picture's target: an 800 x 600 framebuffer with a depth buffer, its
// colour a texture (which the presenter draws from) or, multisampled, a
// renderbuffer resolved into the other target at the end of the frame.
#pragma once

#include <string>

#include "platform/gl/gl_api.h"

namespace platform::gl {

class RenderTarget {
  public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget();

    // Makes the target with `samples` samples a pixel, 0 for a colour
    // texture without multisampling; false, with the reason in `error`, where
    // the framebuffer is incomplete on `renderer`. Once tried it stays made,
    // complete or not.
    bool Build(int samples, const std::string& renderer, std::string* error);
    bool Built() const { return framebuffer_ != 0; }
    GLuint Framebuffer() const { return framebuffer_; }
    // The colour texture, 0 for a multisampled target.
    GLuint ColourTexture() const { return texture_; }

  private:
    GLuint framebuffer_ = 0, texture_ = 0, colourRb_ = 0, depthRb_ = 0;
};

}  // namespace platform::gl
