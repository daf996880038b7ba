// GPU copies of the game's vertex and index buffers: uploaded when their
// version changes, index ranges checked against the vertices they reach, and
// copies unused for a while dropped.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_api.h"

namespace platform::gl {

struct GpuBuffer {
    GLuint name = 0;
    uint64_t version = ~0ull;
    uint64_t lastFrame = 0;
    // Largest index of the index ranges drawn from this buffer, per version.
    struct Range {
        uint32_t start, count;
        uint64_t version;
        uint32_t maxIndex;
    };
    std::vector<Range> ranges;
};

class GpuBuffers {
  public:
    GpuBuffers() = default;
    GpuBuffers(const GpuBuffers&) = delete;
    GpuBuffers& operator=(const GpuBuffers&) = delete;
    ~GpuBuffers();

    // A new frame: the copies its draws find are marked as used in it.
    void StartFrame() { ++frame_; }
    uint64_t Frame() const { return frame_; }
    // The GPU copy of `buffer`, made now if there is none, marked as used this frame.
    GpuBuffer* Find(const Buffer& buffer);
    // The same, its contents uploaded first where they changed. Through a
    // binding point no draw uses, so the draws' bindings stay as they are.
    GpuBuffer* Upload(const Buffer& buffer);
    // Whether the largest index of `count` indices from `start` is below `limit`.
    static bool IndexRangeFits(GpuBuffer& gpu, const IndexBuffer& indices, uint32_t start,
                               uint32_t count, uint64_t limit);
    // Drops the copies unused for a while, every so many frames; true when
    // it did (a deleted buffer is unbound wherever it was bound).
    bool SweepIfDue();

  private:
    // Unused GPU copies are dropped after this many frames without a draw.
    static constexpr uint64_t kSweepFrames = 256;

    std::unordered_map<uint64_t, GpuBuffer> buffers_;
    uint64_t frame_ = 0;
    uint64_t lastId_ = 0;
    GpuBuffer* last_ = nullptr;
};

}  // namespace platform::gl
