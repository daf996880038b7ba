// Outlines carried by their faces. A line drawn over a face of the same frame
// takes its depth along the line while the face's pixels beside it take the
// plane's, so either may win: an outline over its own face comes out dashed,
// and a depth nudge that keeps it whole pushes it through nearer faces at a
// grazing angle. Instead the face draws the outline's pixels itself, at its
// own depth, and the line is drawn as well, at its true depth, for the half of
// it that lies beyond the face. Here: which faces carry which outlines this
// frame, and the small faces drawn so.
#include <algorithm>
#include <cstring>

#include "platform/gl/gl_executor_impl.h"

namespace platform {

using gl::ColourOf;
using gl::SameGeometry;

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

uint64_t KeyOfBytes(const void* data, size_t n, uint64_t h) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        h = Mix(h, w);
    }
    return h;
}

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

bool gl::InRange(const FrameRecord& frame, const DrawCall& d, uint32_t vertexCount) {
    if (d.vertices == nullptr || d.indexed || d.stride < 12 || d.primitiveCount == 0) return false;
    if (d.world >= frame.matrices.size() || d.view >= frame.matrices.size() ||
        d.projection >= frame.matrices.size())
        return false;
    const uint64_t limit = d.vertices->Length() < 12
                               ? 0
                               : (static_cast<uint64_t>(d.vertices->Length()) - 12) / d.stride + 1;
    return static_cast<uint64_t>(d.startVertex) + vertexCount <= limit;
}

using gl::InRange;

// Two draws of one frame may be folded together when nothing between them
// depends on their order: the same clear, and every draw from the one to the
// other depth-tested and opaque, so each pixel ends as the nearest of them.
bool GlExecutor::Impl::Foldable(const FrameRecord&, uint32_t a, uint32_t b) const {
    if (a > b) std::swap(a, b);
    if (epochOf[a] == kNone || epochOf[a] != epochOf[b]) return false;
    return unsafeBefore[b + 1] == unsafeBefore[a];
}

void GlExecutor::Impl::PlanOutlines(const FrameRecord& frame) {
    const uint32_t n = static_cast<uint32_t>(frame.draws.size());
    twinOf.assign(n, kNone);
    folded.assign(n, 0);

    // The clear each draw follows, and which draws are not opaque and
    // depth-tested. Draws out of order in the commands fold nothing.
    epochOf.assign(n, kNone);
    uint32_t epoch = 0, last = 0;
    bool ordered = true;
    for (const Command& c : frame.commands) {
        if (c.kind == CommandKind::Clear) ++epoch;
        if (c.kind != CommandKind::Draw || c.value >= n) continue;
        if (epochOf[c.value] != kNone || c.value < last) ordered = false;
        epochOf[c.value] = epoch;
        last = c.value;
    }
    drawsOrdered = ordered;
    if (!ordered) {
        outlineStart.assign(n, kNone);
        sideMasks.clear();
        sideColours.clear();
        candidates.clear();
        return;
    }
    unsafeBefore.assign(n + 1, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        float c[4];
        ColourOf(frame, d, c);
        const DrawState& state = frame.StateOf(d);
        const bool opaque = state.zEnable && !(state.alphaBlend && c[3] < 1.0f);
        unsafeBefore[i + 1] = unsafeBefore[i] + (opaque ? 0 : 1);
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
                SameGeometry(frame, s, w) && Foldable(frame, i, j))
                twinOf[i] = j;
            break;
        }
    }

    // Sides are matched in model space under the same world matrix (by its
    // content) and the same view and projection (by the frame's record of
    // them: the camera is set once a frame).
    matrixKeys.resize(frame.matrices.size());
    for (size_t m = 0; m < frame.matrices.size(); ++m) matrixKeys[m] = kNone;
    auto transformOf = [&](const DrawCall& d) {
        uint64_t& world = matrixKeys[d.world];
        if (world == kNone) world = KeyOfBytes(&frame.matrices[d.world], sizeof(Matrix), 1);
        return Mix(Mix(world, d.view), d.projection);
    };

    // What the outlines depend on: the line strips and small faces, their
    // buffers, places, colours and matrices, and what lies between them.
    // Between frames that differ only in the camera nothing of it changes,
    // and the last frame's outlines hold.
    // A face can only carry the sides of a line drawn under its own matrices,
    // so faces under others (the things that move) are left out of it.
    previousCandidates.swap(candidates);
    candidates.clear();
    lineTransforms.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        if (d.primitive == PrimitiveType::LineStrip && !d.indexed && d.vertices != nullptr &&
            d.world < frame.matrices.size())
            lineTransforms.push_back(transformOf(d));
    }
    std::sort(lineTransforms.begin(), lineTransforms.end());
    lineTransforms.erase(std::unique(lineTransforms.begin(), lineTransforms.end()),
                         lineTransforms.end());
    auto underALine = [&](uint64_t transform) {
        return std::binary_search(lineTransforms.begin(), lineTransforms.end(), transform);
    };
    // Only opaque draws make outlines, and a line only for a face under its
    // own matrices: a translucent panel spinning with its outline, under
    // matrices of its own, changes nothing of them.
    auto smallFace = [&](const DrawCall& d) {
        return d.primitive != PrimitiveType::LineStrip &&
               frame.StateOf(d).fillMode != FILL_WIREFRAME &&
               d.primitiveCount <= kOutlinedFaceTriangles;
    };
    auto opaque = [&](uint32_t i) { return unsafeBefore[i + 1] == unsafeBefore[i]; };
    faceTransforms.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        if (d.indexed || d.vertices == nullptr || d.world >= frame.matrices.size() ||
            !smallFace(d) || !opaque(i))
            continue;
        const uint64_t transform = transformOf(d);
        if (underALine(transform)) faceTransforms.push_back(transform);
    }
    std::sort(faceTransforms.begin(), faceTransforms.end());
    faceTransforms.erase(std::unique(faceTransforms.begin(), faceTransforms.end()),
                         faceTransforms.end());
    auto underAFace = [&](uint64_t transform) {
        return std::binary_search(faceTransforms.begin(), faceTransforms.end(), transform);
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
        k.epoch = epochOf[i];
        k.unsafe = unsafeBefore[i];
        k.unsafeAfter = unsafeBefore[i + 1];
        k.kind = static_cast<uint8_t>(d.primitive);
        candidates.push_back(k);
    }
    if (n == plannedDraws && candidates.size() == previousCandidates.size() &&
        (candidates.empty() || std::memcmp(candidates.data(), previousCandidates.data(),
                                           candidates.size() * sizeof(Candidate)) == 0))
        return;
    plannedDraws = n;
    ++planGeneration;
    outlineStart.assign(n, kNone);
    sideMasks.clear();
    sideColours.clear();
    lineSides.clear();

    // The sides of every opaque line strip, then every side of the small
    // opaque faces looked up among them.
    for (uint32_t i = 0; i < n; ++i) {
        const DrawCall& d = frame.draws[i];
        if (d.primitive != PrimitiveType::LineStrip || !InRange(frame, d, d.primitiveCount + 1) ||
            unsafeBefore[i + 1] != unsafeBefore[i])
            continue;
        float c[4];
        ColourOf(frame, d, c);
        c[3] = 1.0f;
        const uint32_t colour = PackColour(c);
        const uint64_t transform = transformOf(d);
        const uint8_t* bytes = d.vertices->Data();
        for (uint32_t k = 0; k < d.primitiveCount; ++k) {
            const uint8_t* a = bytes + static_cast<size_t>(d.startVertex + k) * d.stride;
            lineSides.push_back({SideKey(a, a + d.stride, transform), colour, i});
        }
    }
    if (lineSides.empty()) return;
    std::sort(lineSides.begin(), lineSides.end(),
              [](const Side& x, const Side& y) { return x.key < y.key; });
    // Where each key's run of sides starts, in an open-addressed table (the
    // keys are hashes already): a face's sides are looked up thousands of
    // times a plan.
    size_t slots = 16;
    while (slots < lineSides.size() * 2) slots *= 2;
    sideTable.assign(slots, kNone);
    const size_t slotMask = slots - 1;
    for (uint32_t p = 0; p < lineSides.size(); ++p) {
        if (p > 0 && lineSides[p - 1].key == lineSides[p].key) continue;
        size_t slot = lineSides[p].key & slotMask;
        while (sideTable[slot] != kNone) slot = (slot + 1) & slotMask;
        sideTable[slot] = p;
    }
    auto firstSide = [&](uint64_t key) -> uint32_t {
        for (size_t slot = key & slotMask;; slot = (slot + 1) & slotMask) {
            const uint32_t p = sideTable[slot];
            if (p == kNone || lineSides[p].key == key) return p;
        }
    };
    for (uint32_t j = 0; j < n; ++j) {
        const DrawCall& d = frame.draws[j];
        if (d.primitive == PrimitiveType::LineStrip ||
            frame.StateOf(d).fillMode == FILL_WIREFRAME ||
            d.primitiveCount > kOutlinedFaceTriangles || unsafeBefore[j + 1] != unsafeBefore[j])
            continue;
        const bool strip = d.primitive == PrimitiveType::TriangleStrip;
        if (!InRange(frame, d, strip ? d.primitiveCount + 2 : d.primitiveCount * 3)) continue;
        const uint64_t transform = transformOf(d);
        if (!underALine(transform)) continue;
        const uint8_t* bytes = d.vertices->Data();
        const size_t start = sideMasks.size();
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
                for (auto it = lineSides.begin() + first; it != lineSides.end() && it->key == key;
                     ++it) {
                    if (!Foldable(frame, j, it->draw)) continue;
                    mask |= static_cast<uint8_t>(1u << k);
                    colour = it->colour;
                    break;
                }
            }
            any = any || mask != 0;
            sideMasks.push_back(mask);
            sideColours.push_back(colour);
        }
        if (any) {
            outlineStart[j] = static_cast<uint32_t>(start);
        } else {
            sideMasks.resize(start);
            sideColours.resize(start);
        }
    }
}

void GlExecutor::Impl::UseFaceProgram(const FrameRecord& frame, const DrawCall& d,
                                      const ProgramInfo& p) {
    glUseProgram(p.program);
    glUniformMatrix4fv(p.world, 1, GL_FALSE, &frame.matrices[d.world].m[0][0]);
    glUniformMatrix4fv(p.view, 1, GL_FALSE, &frame.matrices[d.view].m[0][0]);
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, &frame.matrices[d.projection].m[0][0]);
    if (p.toClip >= 0) {
        const Matrix m =
            MatrixMultiply(MatrixMultiply(frame.matrices[d.world], frame.matrices[d.view]),
                           frame.matrices[d.projection]);
        glUniformMatrix4fv(p.toClip, 1, GL_FALSE, &m.m[0][0]);
    }
}

void GlExecutor::Impl::UsePlainProgram() {
    glUseProgram(program);
    glBindVertexArray(vao);
}

// A run of small faces with their outlines, as one list of triangles with
// their corners apart, kept on the GPU while the outlines hold (the walls
// stay as they are for many frames); the few triangles that reach behind the
// eye go after the others, through the exact variant.
void GlExecutor::Impl::DrawOutlinedRun(const FrameRecord& frame) {
    const DrawCall& first = *batchState;
    // What the run's corners are made of: its draws' vertices and places,
    // and their triangles' outlines.
    uint64_t key = batchDraws.size();
    for (uint32_t j : batchDraws) {
        const DrawCall& d = frame.draws[j];
        key = Mix(Mix(Mix(Mix(key, d.vertices->Id()), d.vertices->Version()), d.startVertex),
                  (uint64_t{d.primitiveCount} << 32) | (uint64_t{d.stride} << 8) |
                      static_cast<uint64_t>(d.primitive));
        if (outlineStart[j] == kNone) continue;
        key = KeyOfBytes(&sideMasks[outlineStart[j]], d.primitiveCount & ~3u, key);
        key = KeyOfBytes(&sideColours[outlineStart[j]], d.primitiveCount * 4, key);
        for (uint32_t t = d.primitiveCount & ~3u; t < d.primitiveCount; ++t)
            key = Mix(key, sideMasks[outlineStart[j] + t]);
    }
    OutlinedRun* run = nullptr;
    for (OutlinedRun& r : outlinedRuns)
        if (r.key == key) run = &r;
    if (run == nullptr) {
        if (outlinedRuns.size() >= 4) {
            glDeleteBuffers(1, &outlinedRuns.front().buffer);
            outlinedRuns.erase(outlinedRuns.begin());
        }
        run = &outlinedRuns.emplace_back();
        run->key = key;
        std::vector<uint8_t>& out = run->corners;
        for (uint32_t j : batchDraws) {
            const DrawCall& d = frame.draws[j];
            const bool strip = d.primitive == PrimitiveType::TriangleStrip;
            const uint8_t* bytes = d.vertices->Data();
            for (uint32_t t = 0; t < d.primitiveCount; ++t) {
                uint32_t c[3];
                if (strip) {
                    // Every second triangle of a strip has its first two corners swapped.
                    c[0] = d.startVertex + t + (t % 2);
                    c[1] = d.startVertex + t + 1 - (t % 2);
                    c[2] = d.startVertex + t + 2;
                } else {
                    for (int k = 0; k < 3; ++k) c[k] = d.startVertex + t * 3 + k;
                }
                const bool has = outlineStart[j] != kNone;
                const uint8_t mask = has ? sideMasks[outlineStart[j] + t] : 0;
                const uint32_t colour = has ? sideColours[outlineStart[j] + t] : 0;
                for (int k = 0; k < 3; ++k) {
                    const size_t o = out.size();
                    out.resize(o + kStreamCorner);
                    uint8_t* q = out.data() + o;
                    for (int n = 0; n < 3; ++n)
                        std::memcpy(q + 12 * n,
                                    bytes + static_cast<size_t>(c[(k + n) % 3]) * d.stride, 12);
                    q[36] = k == 0;
                    q[37] = k == 1;
                    q[38] = k == 2;
                    q[39] = mask;
                    std::memcpy(q + 40, &colour, 4);
                }
            }
        }
        glGenBuffers(1, &run->buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, run->buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(out.size()), out.data(),
                     GL_STATIC_DRAW);
    }

    // Which triangles may show this frame (not wholly beyond one clip plane),
    // and which of them reach behind the eye.
    const Matrix m =
        MatrixMultiply(MatrixMultiply(frame.matrices[first.world], frame.matrices[first.view]),
                       frame.matrices[first.projection]);
    const size_t corners = run->corners.size() / kStreamCorner;
    faceIndices.clear();
    exactIndices.clear();
    linearIndices.clear();
    for (uint32_t t = 0; t * 3 < corners; ++t) {
        bool behind = false;
        uint8_t outside = 0xFF, anyOutside = 0;
        ScreenPoint s[3];
        for (int k = 0; k < 3; ++k) {
            float xyz[3];
            std::memcpy(xyz, run->corners.data() + (t * 3 + k) * kStreamCorner, 12);
            const ClipPoint q = gl::Times(ClipPoint{xyz[0], xyz[1], xyz[2], 1.0f}, m);
            behind = behind || gl::Behind(q);
            outside &= gl::OutsideOf(q);
            anyOutside |= gl::OutsideOf(q);
            s[k] = gl::ScreenOf(q);
        }
        if (outside != 0) continue;
        if (!behind && occlusion.Any() &&
            Hidden(frame, s, 3, gl::kTriangleMargin, batchDraws.front(), batchDraws.back()))
            continue;
        std::vector<uint32_t>& list = FaceListFor(behind, anyOutside == 0);
        list.insert(list.end(), {t * 3, t * 3 + 1, t * 3 + 2});
    }
    if (FaceListsEmpty()) return;
    glBindVertexArray(faceVao);
    glBindBuffer(GL_ARRAY_BUFFER, run->buffer);
    SetFaceLayout(kStreamCorner, true);
    DrawFaceLists(frame, first, corners <= 65536, false);
}

std::vector<uint32_t>& GlExecutor::Impl::FaceListFor(bool behind, bool withinPicture) {
    if (behind) return exactIndices;
    return withinPicture && linear && linearFace.program != 0 ? linearIndices : faceIndices;
}

void GlExecutor::Impl::DrawFaceLists(const FrameRecord& frame, const DrawCall& d, bool shortIndices,
                                     bool startEarly) {
    if (faceIndexBuffer == 0) glGenBuffers(1, &faceIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, faceIndexBuffer);
    // The linear ones after the others and the exact ones last, in one
    // store, a new store each time, as the rasterizer may still read the last.
    const size_t fast = faceIndices.size();
    faceIndices.insert(faceIndices.end(), linearIndices.begin(), linearIndices.end());
    const size_t linearEnd = faceIndices.size();
    faceIndices.insert(faceIndices.end(), exactIndices.begin(), exactIndices.end());
    linearIndices.clear();
    exactIndices.clear();
    const size_t size = shortIndices ? 2 : 4;
    if (shortIndices) {
        keptIndices.assign(faceIndices.begin(), faceIndices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(keptIndices.size() * sizeof(uint16_t)),
                     keptIndices.data(), GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(faceIndices.size() * sizeof(uint32_t)),
                     faceIndices.data(), GL_STREAM_DRAW);
    }
    const GLenum type = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // The larger of the first two lists is the one to start on early.
    const bool linearLarger = linearEnd - fast > fast;
    if (fast > 0) {
        UseFaceProgram(frame, d, face);
        DrawTriangleIndices(type, size, 0, fast, startEarly && !linearLarger);
    }
    if (linearEnd > fast) {
        linearDrawn += static_cast<uint32_t>((linearEnd - fast) / 3);
        UseFaceProgram(frame, d, linearFace);
        DrawTriangleIndices(type, size, fast, linearEnd - fast, startEarly && linearLarger);
    }
    if (faceIndices.size() > linearEnd) {
        UseFaceProgram(frame, d, exactFace);
        DrawTriangleIndices(type, size, linearEnd, faceIndices.size() - linearEnd, false);
    }
    faceIndices.clear();
    UsePlainProgram();
}

void GlExecutor::Impl::DrawTriangleIndices(GLenum type, size_t size, size_t first, size_t count,
                                           bool inHalves) {
    // In two halves, the rasterizer set going on the first while the second
    // is handed over: the same triangles in the same order.
    const size_t half = inHalves ? count / 6 * 3 : 0;
    if (half > 0) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(half), type,
                       reinterpret_cast<const void*>(first * size));
        glFlush();
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count - half), type,
                   reinterpret_cast<const void*>((first + half) * size));
}

void GlExecutor::SetLinearFaces(bool on) {
    impl_->linear = on;
}

uint32_t GlExecutor::LinearInLastFrame() const {
    return impl_->linearDrawn;
}

}  // namespace platform
