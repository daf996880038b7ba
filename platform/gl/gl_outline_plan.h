// The frame's plan for outlines carried by their faces: which large solid
// mesh draws the wireframe over it with its faces, which small faces carry
// which line draws' outlines, and which draws may be drawn in either order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_edge_lists.h"

namespace platform::gl {

// Keys of what the outlines are made of.
inline uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

inline uint64_t KeyOfBytes(const void* data, size_t n, uint64_t h) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        h = Mix(h, w);
    }
    return h;
}

class OutlinePlan {
  public:
    // Plans the frame's draws (kept from the frame before where its
    // candidates are the same).
    void Plan(const FrameRecord& frame);

    // The commands draw in order, each draw once: what follows holds.
    bool DrawsOrdered() const { return drawsOrdered_; }
    // Two draws of one frame may be folded together when nothing between
    // them depends on their order: the same clear, and every draw from the
    // one to the other depth-tested and opaque, so each pixel ends as the
    // nearest of them.
    bool Foldable(uint32_t a, uint32_t b) const {
        if (a > b) std::swap(a, b);
        if (epochOf_[a] == kNone || epochOf_[a] != epochOf_[b]) return false;
        return unsafeBefore_[b + 1] == unsafeBefore_[a];
    }
    // Whether draw j may hide what lies behind it: it follows a clear, and
    // nothing unsafe comes with it.
    bool MayHide(uint32_t j) const {
        return epochOf_[j] != kNone && unsafeBefore_[j + 1] == unsafeBefore_[j];
    }
    // The wireframe draw a large solid draw i draws with its faces (kNone for
    // none), and whether draw i has been drawn so already and is skipped.
    uint32_t TwinOf(uint32_t i) const { return twinOf_[i]; }
    bool Folded(uint32_t i) const { return folded_[i] != 0; }
    void MarkFolded(uint32_t i) { folded_[i] = 1; }
    // Whether any face carries outlines this frame; where small solid draw
    // j's triangles' outlines start in SideMasks and SideColours (kNone:
    // none).
    bool AnyOutlines() const { return !sideMasks_.empty(); }
    uint32_t OutlineStart(uint32_t j) const { return outlineStart_[j]; }
    const uint8_t* SideMasks() const { return sideMasks_.data(); }
    const uint32_t* SideColours() const { return sideColours_.data(); }  // RGBA8, little-endian

  private:
    std::vector<uint32_t> twinOf_;
    std::vector<uint8_t> folded_;
    std::vector<uint32_t> outlineStart_;
    std::vector<uint8_t> sideMasks_;
    std::vector<uint32_t> sideColours_;
    // Work arrays of the planning, kept to spare allocations.
    struct Side {
        uint64_t key;
        uint32_t colour, draw;
    };
    std::vector<Side> lineSides_;
    std::vector<uint32_t> sideTable_;  // key's slot -> its first place in lineSides_
    std::vector<uint64_t> matrixKeys_, lineTransforms_, faceTransforms_;
    struct Candidate {
        uint64_t buffer, version, transform;
        uint32_t index, start, count, stride, colour, epoch, unsafe, unsafeAfter;
        uint8_t kind, pad[7];
    };
    std::vector<Candidate> candidates_, previousCandidates_;
    uint32_t plannedDraws_ = kNone;
    uint64_t planGeneration_ = 0;
    std::vector<uint32_t> epochOf_, unsafeBefore_;
    bool drawsOrdered_ = false;
};

}  // namespace platform::gl
