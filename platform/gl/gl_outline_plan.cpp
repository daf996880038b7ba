// Which faces carry which outlines this frame (gl_outlines.cpp says why), and
// which draws may be folded together.
#include "platform/gl/gl_outline_plan.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform::gl {

namespace {

// A side in model space under one set of matrices, the same whichever way
// round its ends are given.
uint64_t SideKey(const uint8_t* a, const uint8_t* b, uint64_t transform) {
    if (std::memcmp(a, b, 12) > 0) std::swap(a, b);
    return KeyOfBytes(b, 12, KeyOfBytes(a, 12, transform));
}

uint32_t PackColour(const float c[4]) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(c[i] * 255.0f + 0.5f) << (8 * i);
    return out;
}

}  // namespace

// Two draws of one frame may be folded_ together when nothing between them
// depends on their order: the same clear, and every draw from the one to the
// other depth-tested and opaque, so each pixel ends as the nearest of them.

void OutlinePlan::Plan(const FrameRecord& frame) {
    const uint32_t n = static_cast<uint32_t>(frame.draws.size());
    twinOf_.assign(n, kNone);
    folded_.assign(n, 0);

    // The clear each draw follows, and which draws are not opaque and
    // depth-tested. Draws out of order in the commands fold nothing.
    epochOf_.assign(n, kNone);
    uint32_t epoch = 0, last = 0;
    bool ordered = true;
    for (const Command& c : frame.commands) {
        if (c.kind == CommandKind::Clear) ++epoch;
        if (c.kind != CommandKind::Draw || c.value >= n) continue;
        if (epochOf_[c.value] != kNone || c.value < last) ordered = false;
        epochOf_[c.value] = epoch;
        last = c.value;
    }
    drawsOrdered_ = ordered;
    if (!ordered) {
        outlineStart_.assign(n, kNone);
        sideMasks_.clear();
        sideColours_.clear();
        candidates_.clear();
        return;
    }
    unsafeBefore_.assign(n + 1, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        float c[4];
        ColourOf(frame, d, c);
        const DrawState& state = frame.StateOf(d);
        const bool opaque = state.zEnable && !(state.alphaBlend && c[3] < 1.0f);
        unsafeBefore_[i + 1] = unsafeBefore_[i] + (opaque ? 0 : 1);
    }

    // A large solid mesh and its wireframe later in the frame: one pass.
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& s = frame.draws[i];
        if (!s.indexed || s.primitive != PrimitiveType::TriangleList ||
            frame.StateOf(s).fillMode == FILL_WIREFRAME || s.primitiveCount < kEdgeListTriangles ||
            s.vertices == nullptr)
            continue;
        for (uint32_t j = i + 1; j < n; ++j) {
            const DrawCall& w = frame.draws[j];
            if (w.vertices != s.vertices || frame.StateOf(w).fillMode != FILL_WIREFRAME) continue;
            if (frame.StateOf(w).cullMode == frame.StateOf(s).cullMode &&
                SameGeometry(frame, s, w) && Foldable(i, j))
                twinOf_[i] = j;
            break;
        }
    }

    // Sides are matched in model space under the same world matrix (by its
    // content) and the same view and projection (by the frame's record of
    // them: the camera is set once a frame).
    matrixKeys_.resize(frame.matrices.size());
    for (size_t m = 0; m < frame.matrices.size(); ++m) matrixKeys_[m] = kNone;
    auto transformOf = [&](const DrawCall& d) {
        uint64_t& world = matrixKeys_[d.world];
        if (world == kNone) world = KeyOfBytes(&frame.matrices[d.world], sizeof(Matrix), 1);
        return Mix(Mix(world, d.view), d.projection);
    };

    // What the outlines depend on: the line strips and small faces, their
    // buffers, places, colours and matrices, and what lies between them.
    // Between frames that differ only in the camera nothing of it changes,
    // and the last frame's outlines hold.
    // A face can only carry the sides of a line drawn under its own matrices,
    // so faces under others (the things that move) are left out of it.
    previousCandidates_.swap(candidates_);
    candidates_.clear();
    lineTransforms_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        if (d.primitive == PrimitiveType::LineStrip && !d.indexed && d.vertices != nullptr &&
            d.world < frame.matrices.size())
            lineTransforms_.push_back(transformOf(d));
    }
    std::sort(lineTransforms_.begin(), lineTransforms_.end());
    lineTransforms_.erase(std::unique(lineTransforms_.begin(), lineTransforms_.end()),
                          lineTransforms_.end());
    auto underALine = [&](uint64_t transform) {
        return std::binary_search(lineTransforms_.begin(), lineTransforms_.end(), transform);
    };
    // Only opaque draws make outlines, and a line only for a face under its
    // own matrices: a translucent panel spinning with its outline, under
    // matrices of its own, changes nothing of them.
    auto smallFace = [&](const DrawCall& d) {
        return d.primitive != PrimitiveType::LineStrip &&
               frame.StateOf(d).fillMode != FILL_WIREFRAME &&
               d.primitiveCount <= kOutlinedFaceTriangles;
    };
    auto opaque = [&](uint32_t i) { return unsafeBefore_[i + 1] == unsafeBefore_[i]; };
    faceTransforms_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        if (d.indexed || d.vertices == nullptr || d.world >= frame.matrices.size() ||
            !smallFace(d) || !opaque(i))
            continue;
        const uint64_t transform = transformOf(d);
        if (underALine(transform)) faceTransforms_.push_back(transform);
    }
    std::sort(faceTransforms_.begin(), faceTransforms_.end());
    faceTransforms_.erase(std::unique(faceTransforms_.begin(), faceTransforms_.end()),
                          faceTransforms_.end());
    auto underAFace = [&](uint64_t transform) {
        return std::binary_search(faceTransforms_.begin(), faceTransforms_.end(), transform);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        const bool line = d.primitive == PrimitiveType::LineStrip;
        if (d.indexed || d.vertices == nullptr || d.world >= frame.matrices.size() || !opaque(i) ||
            !(line || smallFace(d)))
            continue;
        const uint64_t transform = transformOf(d);
        if (line ? !underAFace(transform) : !underALine(transform)) continue;
        float c[4];
        ColourOf(frame, d, c);
        Candidate k{};
        k.buffer = d.vertices->Id();
        k.version = d.vertices->Version();
        k.transform = transformOf(d);
        k.index = i;
        k.start = d.startVertex;
        k.count = d.primitiveCount;
        k.stride = d.stride;
        k.colour = PackColour(c);
        k.epoch = epochOf_[i];
        k.unsafe = unsafeBefore_[i];
        k.unsafeAfter = unsafeBefore_[i + 1];
        k.kind = static_cast<uint8_t>(d.primitive);
        candidates_.push_back(k);
    }
    if (n == plannedDraws_ && candidates_.size() == previousCandidates_.size() &&
        (candidates_.empty() || std::memcmp(candidates_.data(), previousCandidates_.data(),
                                            candidates_.size() * sizeof(Candidate)) == 0))
        return;
    plannedDraws_ = n;
    ++planGeneration_;
    outlineStart_.assign(n, kNone);
    sideMasks_.clear();
    sideColours_.clear();
    lineSides_.clear();

    // The sides of every opaque line strip, then every side of the small
    // opaque faces looked up among them.
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        if (d.primitive != PrimitiveType::LineStrip || !InRange(frame, d, d.primitiveCount + 1) ||
            unsafeBefore_[i + 1] != unsafeBefore_[i])
            continue;
        float c[4];
        ColourOf(frame, d, c);
        c[3] = 1.0f;
        const uint32_t colour = PackColour(c);
        const uint64_t transform = transformOf(d);
        const uint8_t* bytes = d.vertices->Data();
        for (uint32_t k = 0; k < d.primitiveCount; ++k) {
            const uint8_t* a = bytes + static_cast<size_t>(d.startVertex + k) * d.stride;
            lineSides_.push_back({SideKey(a, a + d.stride, transform), colour, i});
        }
    }
    if (lineSides_.empty()) return;
    std::sort(lineSides_.begin(), lineSides_.end(),
              [](const Side& x, const Side& y) { return x.key < y.key; });
    // Where each key's run of sides starts, in an open-addressed table (the
    // keys are hashes already): a face's sides are looked up thousands of
    // times a plan.
    size_t slots = 16;
    while (slots < lineSides_.size() * 2) slots *= 2;
    sideTable_.assign(slots, kNone);
    const size_t slotMask = slots - 1;
    for (uint32_t p = 0; p < lineSides_.size(); ++p) {
        if (p > 0 && lineSides_[p - 1].key == lineSides_[p].key) continue;
        size_t slot = lineSides_[p].key & slotMask;
        while (sideTable_[slot] != kNone) slot = (slot + 1) & slotMask;
        sideTable_[slot] = p;
    }
    auto firstSide = [&](uint64_t key) -> uint32_t {
        for (size_t slot = key & slotMask;; slot = (slot + 1) & slotMask) {
            const uint32_t p = sideTable_[slot];
            if (p == kNone || lineSides_[p].key == key) return p;
        }
    };
    for (uint32_t j = 0; j < n; ++j) {
        const DrawCall& d = frame.draws[j];
        if (d.primitive == PrimitiveType::LineStrip ||
            frame.StateOf(d).fillMode == FILL_WIREFRAME ||
            d.primitiveCount > kOutlinedFaceTriangles || unsafeBefore_[j + 1] != unsafeBefore_[j])
            continue;
        const bool strip = d.primitive == PrimitiveType::TriangleStrip;
        if (!InRange(frame, d, strip ? d.primitiveCount + 2 : d.primitiveCount * 3)) continue;
        const uint64_t transform = transformOf(d);
        if (!underALine(transform)) continue;
        const uint8_t* bytes = d.vertices->Data();
        const size_t start = sideMasks_.size();
        bool any = false;
        for (uint32_t t = 0; t < d.primitiveCount; ++t) {
            uint32_t v[3];
            if (strip) {
                // Every second triangle of a strip has its first two corners swapped.
                v[0] = d.startVertex + t + (t % 2);
                v[1] = d.startVertex + t + 1 - (t % 2);
                v[2] = d.startVertex + t + 2;
            } else {
                for (int k = 0; k < 3; ++k) v[k] = d.startVertex + t * 3 + k;
            }
            uint8_t mask = 0;
            uint32_t colour = 0;
            for (int k = 0; k < 3; ++k) {
                const uint64_t key =
                    SideKey(bytes + static_cast<size_t>(v[(k + 1) % 3]) * d.stride,
                            bytes + static_cast<size_t>(v[(k + 2) % 3]) * d.stride, transform);
                const uint32_t first = firstSide(key);
                if (first == kNone) continue;
                for (auto it = lineSides_.begin() + first; it != lineSides_.end() && it->key == key;
                     ++it) {
                    if (!Foldable(j, it->draw)) continue;
                    mask |= static_cast<uint8_t>(1u << k);
                    colour = it->colour;
                    break;
                }
            }
            any = any || mask != 0;
            sideMasks_.push_back(mask);
            sideColours_.push_back(colour);
        }
        if (any) {
            outlineStart_[j] = static_cast<uint32_t>(start);
        } else {
            sideMasks_.resize(start);
            sideColours_.resize(start);
        }
    }
}

}  // namespace platform::gl
