// How a wireframe draw's depth is nudged so that an outline over its own face
// shows whole and one under a later face stays covered.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/graphics.h"

namespace platform::gl {

class LineDepth {
  public:
    // Plans the frame's nudges.
    void Plan(const FrameRecord& frame);
    // How draw i's outlines are nudged in depth: -1 towards the eye, +1
    // away, 0 not.
    int8_t OffsetOf(uint32_t i) const { return offsets_[i]; }

  private:
    std::vector<int8_t> offsets_;       // per draw of the frame
    std::vector<uint32_t> solidDraws_;  // work array, kept to spare allocations
};

}  // namespace platform::gl
