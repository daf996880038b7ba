// Pictures drawn through the recording device and the OpenGL executor in an
// offscreen context (Mesa llvmpipe on a machine without a GPU), checked pixel
// by pixel where the fixed-function rules decide them.
#include "platform/gl/gl_executor.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/draw/math3d.h"
#include "platform/sdl/offscreen_gl.h"

using namespace platform;

namespace {

constexpr uint32_t kBackground = 0xFF400080;  // (64, 0, 128)

// A pixel as 0xRRGGBB.
using Rgb = uint32_t;

struct Picture {
    std::vector<uint8_t> rgba;
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * FRAME_WIDTH + x) * 4];
        return (Rgb{p[0]} << 16) | (Rgb{p[1]} << 8) | p[2];
    }
    uint8_t AlphaAt(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * FRAME_WIDTH + x) * 4 + 3];
    }
};

std::string Hex(Rgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", c);
    return text;
}

// A point given in window pixels (x right, y down from the top row) at depth
// z, in clip space for identity matrices.
Vec3 Px(float x, float y, float z = 0.5f) {
    return {x / (FRAME_WIDTH / 2.0f) - 1.0f, 1.0f - y / (FRAME_HEIGHT / 2.0f), z};
}

// Corners at pixel centres: bottom-left, top, bottom-right, which runs
// clockwise on screen. The bottom edge runs along row 449.
const Vec3 kClockwise[3] = {Px(200.5f, 449.5f), Px(400.5f, 149.5f), Px(600.5f, 449.5f)};
const Vec3 kCounterClockwise[3] = {kClockwise[0], kClockwise[2], kClockwise[1]};

Material WhiteMaterial(float alpha = 1.0f, float ambient = 1.0f) {
    Material m{};
    m.diffuse = {1, 1, 1, alpha};
    m.ambient = {ambient, ambient, ambient, 1};
    return m;
}

class GlExecutorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gl_ = OffscreenGl::Create(&error_).release(); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(gl_, nullptr) << "no offscreen OpenGL context: " << error_;
        device_ = std::make_unique<Device>(PresentParameters{});
        // What the game's start-up leaves, with culling off for a start.
        device_->SetRenderState(RenderState::ZEnable, 1);
        device_->SetRenderState(RenderState::FillMode, FILL_SOLID);
        device_->SetRenderState(RenderState::CullMode, CULL_NONE);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
        SetMaterial(WhiteMaterial());
    }

    void SetMaterial(const Material& m) {
        material_ = m;
        device_->SetMaterial(&material_);
    }

    VertexBuffer* Vertices(std::initializer_list<Vec3> points) {
        buffers_.push_back(
            device_->CreateVertexBuffer(static_cast<uint32_t>(points.size() * 12), FVF_XYZ));
        VertexBuffer* vb = buffers_.back().get();
        void* data = nullptr;
        EXPECT_TRUE(vb->Lock(0, 0, &data));
        std::memcpy(data, std::data(points), points.size() * 12);
        vb->Unlock();
        return vb;
    }

    IndexBuffer* Indices(std::initializer_list<uint16_t> values) {
        indexBuffers_.push_back(
            device_->CreateIndexBuffer(static_cast<uint32_t>(values.size() * 2)));
        IndexBuffer* ib = indexBuffers_.back().get();
        void* data = nullptr;
        EXPECT_TRUE(ib->Lock(0, 0, &data));
        std::memcpy(data, std::data(values), values.size() * 2);
        ib->Unlock();
        return ib;
    }

    void DrawTriangle(const Vec3 (&t)[3], uint32_t ambient) {
        device_->SetRenderState(RenderState::Ambient, ambient);
        device_->SetStreamSource(0, Vertices({t[0], t[1], t[2]}), 0, 12);
        device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    }

    void Begin(uint32_t clear = kBackground) {
        device_->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, clear, 1.0f);
        ASSERT_TRUE(device_->BeginScene());
    }

    Picture End() {
        device_->EndScene();
        device_->Present();
        gl_->Executor().Execute(device_->LastFrame());
        Picture p;
        EXPECT_TRUE(gl_->Executor().ReadPixels(&p.rgba));
        EXPECT_EQ(p.rgba.size(), size_t{FRAME_WIDTH} * FRAME_HEIGHT * 4);
        if (p.rgba.size() != size_t{FRAME_WIDTH} * FRAME_HEIGHT * 4)
            p.rgba.assign(size_t{FRAME_WIDTH} * FRAME_HEIGHT * 4, 0);
        return p;
    }

    // A position-only mesh in buffers the fixture keeps for the test.
    void UploadMesh(const std::vector<Vec3>& points, const std::vector<uint16_t>& indices,
                    VertexBuffer** vb, IndexBuffer** ib) {
        buffers_.push_back(
            device_->CreateVertexBuffer(static_cast<uint32_t>(points.size() * 12), FVF_XYZ));
        *vb = buffers_.back().get();
        void* data = nullptr;
        ASSERT_TRUE((*vb)->Lock(0, 0, &data));
        std::memcpy(data, points.data(), points.size() * 12);
        (*vb)->Unlock();
        indexBuffers_.push_back(
            device_->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2)));
        *ib = indexBuffers_.back().get();
        ASSERT_TRUE((*ib)->Lock(0, 0, &data));
        std::memcpy(data, indices.data(), indices.size() * 2);
        (*ib)->Unlock();
    }

    // A mesh of `triangles` in one indexed draw, or in `pieces` equal draws.
    void DrawMesh(const VertexBuffer* vb, const IndexBuffer* ib, int triangles, uint32_t fill,
                  uint32_t ambient, int pieces) {
        device_->SetRenderState(RenderState::FillMode, fill);
        device_->SetRenderState(RenderState::Ambient, ambient);
        device_->SetStreamSource(0, vb, 0, 12);
        device_->SetIndices(ib);
        const uint32_t each = static_cast<uint32_t>(triangles / pieces);
        for (int i = 0; i < pieces; ++i)
            device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, vb->Length() / 12,
                                          i * each * 3, each);
    }

    static OffscreenGl* gl_;
    static std::string error_;
    std::unique_ptr<Device> device_;
    std::vector<std::unique_ptr<VertexBuffer>> buffers_;
    std::vector<std::unique_ptr<IndexBuffer>> indexBuffers_;
    Material material_{};
};

OffscreenGl* GlExecutorTest::gl_ = nullptr;
std::string GlExecutorTest::error_;

TEST_F(GlExecutorTest, CullingHidesCounterClockwiseTrianglesSolidAndWireframe) {
    struct Case {
        uint32_t fill, cull;
        bool counterClockwise;
        bool drawn;
    } cases[] = {
        {FILL_SOLID, CULL_CCW, false, true},     {FILL_SOLID, CULL_CCW, true, false},
        {FILL_SOLID, CULL_NONE, true, true},     {FILL_SOLID, CULL_CW, false, false},
        {FILL_WIREFRAME, CULL_CCW, false, true}, {FILL_WIREFRAME, CULL_CCW, true, false},
        {FILL_WIREFRAME, CULL_NONE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill << " cull " << c.cull
                                        << (c.counterClockwise ? " ccw" : " cw"));
        Begin();
        device_->SetRenderState(RenderState::FillMode, c.fill);
        device_->SetRenderState(RenderState::CullMode, c.cull);
        DrawTriangle(c.counterClockwise ? kCounterClockwise : kClockwise, 0xFFC8C8FF);
        const Picture p = End();
        const Rgb lit = c.drawn ? 0xC8C8FF : 0x400080;
        // The bottom edge, well inside its run, and the left edge halfway up.
        EXPECT_EQ(Hex(p.At(400, 449)), Hex(lit));
        EXPECT_EQ(Hex(p.At(300, 299)), Hex(lit));
        // Inside: filled only when solid.
        EXPECT_EQ(Hex(p.At(400, 350)), Hex(c.fill == FILL_SOLID ? lit : 0x400080));
        // Outside: beside the apex, below the base, and in the corners.
        for (auto [x, y] : {std::pair{300, 200}, {400, 460}, {0, 0}, {799, 599}})
            EXPECT_EQ(Hex(p.At(x, y)), "400080") << x << "," << y;
        EXPECT_EQ(p.AlphaAt(400, 350), 255);
    }
}

TEST_F(GlExecutorTest, ColourIsAmbientTimesMaterialAmbientClamped) {
    struct Case {
        uint32_t ambient;
        float materialAmbient;
        Rgb expected;
    } cases[] = {
        {0xFF2F2F17, 1.0f, 0x2F2F17},  // the terrain's dark olive
        {0xFF7D7D7D, 1.0f, 0x7D7D7D}, {0xFF804020, 0.5f, 0x402010},
        {0xFFC86432, 2.0f, 0xFFC864},  // clamped at full
        {0x00FFFFFF, 1.0f, 0xFFFFFF},  // the ambient's own alpha plays no part
    };
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    for (const Case& c : cases) {
        SetMaterial(WhiteMaterial(1.0f, c.materialAmbient));
        Begin();
        DrawTriangle(kClockwise, c.ambient);
        const Picture p = End();
        EXPECT_EQ(Hex(p.At(400, 350)), Hex(c.expected)) << std::hex << c.ambient;
    }
}

TEST_F(GlExecutorTest, HalfMaterialBlendsOverTheBackground) {
    // (200, 100, 0) at alpha 0.5 over (64, 0, 128).
    SetMaterial(WhiteMaterial(0.5f));
    for (const bool blend : {true, false}) {
        Begin();
        device_->SetRenderState(RenderState::AlphaBlendEnable, blend);
        DrawTriangle(kClockwise, 0xFFC86400);
        const Picture p = End();
        const Rgb inside = p.At(400, 350);
        if (blend) {
            EXPECT_NEAR(static_cast<int>(inside >> 16), 132, 1) << Hex(inside);
            EXPECT_NEAR(static_cast<int>((inside >> 8) & 0xFF), 50, 1) << Hex(inside);
            EXPECT_NEAR(static_cast<int>(inside & 0xFF), 64, 1) << Hex(inside);
        } else {
            EXPECT_EQ(Hex(inside), "C86400");
        }
        EXPECT_EQ(Hex(p.At(100, 100)), "400080");
        // The picture stays opaque whatever alpha the draws carry.
        EXPECT_EQ(p.AlphaAt(400, 350), 255);
    }
}

TEST_F(GlExecutorTest, DepthTestKeepsTheNearerUnlessDisabled) {
    auto At = [](float z) {
        return std::vector<Vec3>{Px(200.5f, 449.5f, z), Px(400.5f, 149.5f, z),
                                 Px(600.5f, 449.5f, z)};
    };
    struct Case {
        const char* what;
        float firstZ, secondZ;
        bool secondZEnable, firstZEnable;
        Rgb expected;
    } cases[] = {
        {"nearer first", 0.2f, 0.8f, true, true, 0xFF0000},
        {"farther first", 0.8f, 0.2f, true, true, 0x00FF00},
        {"equal depth passes", 0.5f, 0.5f, true, true, 0x00FF00},
        {"no test draws over", 0.2f, 0.8f, false, true, 0x00FF00},
        {"no test writes no depth", 0.2f, 0.8f, true, false, 0x00FF00},
    };
    for (const Case& c : cases) {
        Begin();
        const std::vector<Vec3> first = At(c.firstZ), second = At(c.secondZ);
        device_->SetRenderState(RenderState::ZEnable, c.firstZEnable);
        DrawTriangle({first[0], first[1], first[2]}, 0xFFFF0000);
        device_->SetRenderState(RenderState::ZEnable, c.secondZEnable);
        DrawTriangle({second[0], second[1], second[2]}, 0xFF00FF00);
        const Picture p = End();
        EXPECT_EQ(Hex(p.At(400, 350)), Hex(c.expected)) << c.what;
    }
}

TEST_F(GlExecutorTest, EachClearResetsColourAndDepth) {
    Begin();
    DrawTriangle(kClockwise, 0xFFFF0000);
    // A second clear in the same frame wipes the picture and the depth.
    device_->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF102030, 1.0f);
    const Vec3 far[3] = {Px(200.5f, 449.5f, 0.99f), Px(400.5f, 149.5f, 0.99f),
                         Px(600.5f, 449.5f, 0.99f)};
    device_->SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
    DrawTriangle(far, 0xFF00FF00);
    const Picture p = End();
    EXPECT_EQ(Hex(p.At(400, 350)), "102030");
    EXPECT_EQ(Hex(p.At(400, 449)), "00FF00");
    EXPECT_EQ(Hex(p.At(5, 5)), "102030");

    // The next frame starts from its own clear.
    Begin(0xFF000000);
    const Picture next = End();
    EXPECT_EQ(Hex(next.At(400, 449)), "000000");
}

TEST_F(GlExecutorTest, IndexedDrawsUseBaseVertexAndStartIndex) {
    // Two squares, left and right; the indices name one square's corners.
    VertexBuffer* vb = Vertices({Px(100, 100), Px(300, 100), Px(100, 300), Px(300, 300),
                                 Px(500, 100), Px(700, 100), Px(500, 300), Px(700, 300)});
    IndexBuffer* ib = Indices({9, 9, 9, 0, 1, 2, 2, 1, 3});
    Begin();
    device_->SetStreamSource(0, vb, 0, 12);
    device_->SetIndices(ib);
    device_->SetRenderState(RenderState::Ambient, 0xFF00FF00);
    device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 4, 0, 4, 3, 2);
    const Picture p = End();
    EXPECT_EQ(Hex(p.At(600, 200)), "00FF00");
    EXPECT_EQ(Hex(p.At(200, 200)), "400080");
}

TEST_F(GlExecutorTest, MeshSubsetsDrawOnlyTheirFaces) {
    std::unique_ptr<Mesh> mesh = device_->CreateMesh(4, 8);
    const Vec3 corners[8] = {Px(100, 100), Px(300, 100), Px(100, 300), Px(300, 300),
                             Px(500, 100), Px(700, 100), Px(500, 300), Px(700, 300)};
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    void* data = nullptr;
    ASSERT_TRUE(mesh->LockVertexBuffer(&data));
    std::memcpy(data, corners, sizeof corners);
    mesh->UnlockVertexBuffer();
    ASSERT_TRUE(mesh->LockIndexBuffer(&data));
    std::memcpy(data, indices, sizeof indices);
    mesh->UnlockIndexBuffer();
    uint32_t* attributes = nullptr;
    ASSERT_TRUE(mesh->LockAttributeBuffer(&attributes));
    attributes[2] = attributes[3] = 1;
    mesh->UnlockAttributeBuffer();

    Begin();
    device_->SetRenderState(RenderState::Ambient, 0xFF0000FF);
    mesh->DrawSubset(1);
    const Picture p = End();
    EXPECT_EQ(Hex(p.At(600, 200)), "0000FF");
    EXPECT_EQ(Hex(p.At(200, 200)), "400080");
}

TEST_F(GlExecutorTest, StripsAndLineStripsFromTheirStartVertex) {
    // A wall panel: five corners, the quad from the first four, its outline
    // as one upright edge, then the other upright edge and the top.
    VertexBuffer* vb = Vertices({Px(99.5f, 99.5f), Px(99.5f, 299.5f), Px(299.5f, 99.5f),
                                 Px(299.5f, 299.5f), Px(99.5f, 299.5f)});
    for (const bool outline : {false, true}) {
        Begin();
        device_->SetStreamSource(0, vb, 0, 12);
        device_->SetRenderState(RenderState::Ambient, 0xFFC8C8FF);
        if (outline) {
            device_->DrawPrimitive(PrimitiveType::LineStrip, 0, 1);
            device_->DrawPrimitive(PrimitiveType::LineStrip, 2, 2);
        } else {
            device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        }
        const Picture p = End();
        EXPECT_EQ(Hex(p.At(200, 200)), outline ? "400080" : "C8C8FF") << outline;
        EXPECT_EQ(Hex(p.At(320, 200)), "400080") << outline;
        if (outline) {
            EXPECT_EQ(Hex(p.At(99, 200)), "C8C8FF");   // the first upright
            EXPECT_EQ(Hex(p.At(299, 200)), "C8C8FF");  // the second upright
            EXPECT_EQ(Hex(p.At(200, 299)), "C8C8FF");  // the edge back to the start
            EXPECT_EQ(Hex(p.At(200, 99)), "400080");   // never drawn as a line
        }
    }
}

int Count(const Picture& p, Rgb colour) {
    int n = 0;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) n += p.At(x, y) == colour;
    return n;
}

// Pixels that are `from` in a and `to` in b.
int Changed(const Picture& a, const Picture& b, Rgb from, Rgb to) {
    int n = 0;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) n += a.At(x, y) == from && b.At(x, y) == to;
    return n;
}

int Differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

TEST_F(GlExecutorTest, WireframeShowsWholeOverItsFaceAndHidesUnderIt) {
    // Steep in depth, so that the lines' own depth and the face's differ.
    const Vec3 slanted[3] = {Px(200.5f, 449.5f, 0.1f), Px(400.5f, 149.5f, 0.5f),
                             Px(600.5f, 449.5f, 0.9f)};
    VertexBuffer* vb = Vertices({slanted[0], slanted[1], slanted[2]});
    device_->SetRenderState(RenderState::CullMode, CULL_CCW);
    auto draw = [&](uint32_t fill, uint32_t ambient) {
        device_->SetRenderState(RenderState::FillMode, fill);
        device_->SetRenderState(RenderState::Ambient, ambient);
        device_->SetStreamSource(0, vb, 0, 12);
        device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    };
    Begin();
    draw(FILL_WIREFRAME, 0xFFFFFF00);
    const int alone = Count(End(), 0xFFFF00);
    ASSERT_GT(alone, 800);

    Begin();
    draw(FILL_SOLID, 0xFF0000FF);
    draw(FILL_WIREFRAME, 0xFFFFFF00);
    EXPECT_EQ(Count(End(), 0xFFFF00), alone) << "edges drawn after their face show whole";

    Begin();
    draw(FILL_WIREFRAME, 0xFFFFFF00);
    draw(FILL_SOLID, 0xFF0000FF);
    const Picture under = End();
    // The face covers its edges; only line pixels just outside it remain.
    EXPECT_LT(Count(under, 0xFFFF00), alone * 2 / 3);
    for (int x = 250; x < 550; ++x) ASSERT_EQ(Hex(under.At(x, 446)), "0000FF") << x;
}

class LatticeTest : public GlExecutorTest {
  protected:
    // A grid of 40 x 24 squares, two triangles each (1920 triangles),
    // clockwise except in the right third, steep in depth from left to right.
    static constexpr int kColumns = 40, kRows = 24, kTriangles = kColumns * kRows * 2;

    void SetUp() override {
        GlExecutorTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<Vec3> points;
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c)
                points.push_back(Px(40.3f + c * 18.0f, 60.7f + r * 20.0f, 0.1f + c * 0.02f));
        std::vector<uint16_t> indices;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const auto at = [](int rr, int cc) {
                    return static_cast<uint16_t>(rr * (kColumns + 1) + cc);
                };
                // Top-left, top-right, bottom-left runs clockwise on screen.
                uint16_t t[6] = {at(r, c),     at(r, c + 1), at(r + 1, c),
                                 at(r + 1, c), at(r, c + 1), at(r + 1, c + 1)};
                if (c >= 2 * kColumns / 3) {
                    std::swap(t[1], t[2]);
                    std::swap(t[4], t[5]);
                }
                indices.insert(indices.end(), t, t + 6);
            }
        UploadMesh(points, indices, &vb_, &ib_);
    }

    // The whole lattice in one draw, or in pieces small enough to go to the
    // GPU as triangles in line mode.
    void Draw(uint32_t fill, uint32_t ambient, int pieces) {
        DrawMesh(vb_, ib_, kTriangles, fill, ambient, pieces);
    }

    Picture Frame(int pieces, bool solidFirst, uint32_t cull) {
        Begin();
        device_->SetRenderState(RenderState::CullMode, cull);
        if (solidFirst) Draw(FILL_SOLID, 0xFF2F2F17, pieces);
        Draw(FILL_WIREFRAME, 0xFF7D7D7D, pieces);
        return End();
    }

    VertexBuffer* vb_ = nullptr;
    IndexBuffer* ib_ = nullptr;
};

TEST_F(LatticeTest, LargeWireframeDrawsTheSameLinesAsItsPieces) {
    for (const uint32_t cull : {CULL_CCW, CULL_NONE}) {
        for (const bool solidFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "cull " << cull << " solid first " << solidFirst);
            const Picture whole = Frame(1, solidFirst, cull);
            const Picture pieces = Frame(4, solidFirst, cull);
            const int lit = Count(pieces, 0x7D7D7D);
            ASSERT_GT(lit, 20000);
            EXPECT_LT(Differing(whole, pieces), lit / 100);
            // The right third runs counter-clockwise: culled, no lines.
            const Rgb inside = whole.At(700, 300);
            if (cull == CULL_CCW)
                EXPECT_EQ(Hex(inside), "400080");
            else
                EXPECT_NE(Hex(inside), "400080");
        }
    }
    // Over their own faces the lines show as whole as over the background.
    EXPECT_GT(Count(Frame(1, true, CULL_CCW), 0x7D7D7D),
              Count(Frame(1, false, CULL_CCW), 0x7D7D7D) * 99 / 100);
}

// A hilly ground around the eye, seen through a camera: part of it lies
// behind the eye, part off to the sides and past the far plane, and the
// triangles under the eye cross the near plane.
class GroundTest : public GlExecutorTest {
  protected:
    static constexpr int kSquares = 48, kTriangles = kSquares * kSquares * 2;

    // With `flipped`, one square in the middle is cut along its other
    // diagonal: two vertices then have five triangles around them, and the
    // corners of the ground's triangles can no longer be told apart by three
    // colours.
    void Build(float spacing, bool flipped = false) {
        std::vector<Vec3> points;
        const float half = kSquares * spacing / 2;
        for (int r = 0; r <= kSquares; ++r)
            for (int c = 0; c <= kSquares; ++c) {
                const float x = c * spacing - half, z = r * spacing - half;
                points.push_back({x, 1.5f * std::sin(x * 0.3f) * std::cos(z * 0.25f), z});
            }
        std::vector<uint16_t> indices;
        const auto at = [](int r, int c) { return static_cast<uint16_t>(r * (kSquares + 1) + c); };
        for (int r = 0; r < kSquares; ++r)
            for (int c = 0; c < kSquares; ++c)
                if (flipped && r == kSquares / 2 && c == kSquares / 2)
                    indices.insert(indices.end(), {at(r, c), at(r + 1, c), at(r + 1, c + 1),
                                                   at(r, c), at(r + 1, c + 1), at(r, c + 1)});
                else
                    indices.insert(indices.end(), {at(r, c), at(r + 1, c), at(r, c + 1),
                                                   at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
        UploadMesh(points, indices, &vb_, &ib_);
    }

    void Draw(uint32_t fill, uint32_t ambient, int pieces) {
        DrawMesh(vb_, ib_, kTriangles, fill, ambient, pieces);
    }

    // The ground in one draw, or in pieces small enough to reach the GPU
    // as they are.
    Picture Frame(int pieces, uint32_t cull, bool wireframe) {
        Begin();
        device_->SetTransform(TransformState::View,
                              MatrixLookAtLH({3, 2.5f, -4}, {10, 0.5f, 20}, {0, 1, 0}));
        device_->SetTransform(
            TransformState::Projection,
            MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 4.0f / 3.0f, 1.0f, 60.0f));
        device_->SetRenderState(RenderState::CullMode, cull);
        Draw(FILL_SOLID, 0xFF2F2F17, pieces);
        if (wireframe) Draw(FILL_WIREFRAME, 0xFF7D7D7D, pieces);
        return End();
    }

    VertexBuffer* vb_ = nullptr;
    IndexBuffer* ib_ = nullptr;
};

TEST_F(GroundTest, LargeMeshPartlyBehindTheEyeDrawsAsItsPieces) {
    // Fine triangles, and coarse ones that reach across the whole view.
    for (const float spacing : {2.0f, 6.0f}) {
        Build(spacing);
        if (HasFatalFailure()) return;
        for (const uint32_t cull : {CULL_CCW, CULL_CW, CULL_NONE}) {
            SCOPED_TRACE(testing::Message() << "spacing " << spacing << " cull " << cull);
            const Picture whole = Frame(1, cull, false);
            const Picture pieces = Frame(8, cull, false);
            const int faces = Count(pieces, 0x2F2F17);
            // Ground below the horizon, background above it.
            ASSERT_GT(faces, 20000);
            ASSERT_GT(Count(pieces, 0x400080), 20000);
            EXPECT_EQ(Differing(whole, pieces), 0);

            // The whole mesh and its wireframe go out in one pass, its lines
            // at its faces' own depth; the pieces' lines are nudged towards
            // the eye by their faces' depth slope, and at a grazing angle
            // some show over the crest of a nearer hill. So the whole draw's
            // lines are the pieces' but for those, give or take a pixel
            // where the two round apart. Lines a few pixels long near the eye
            // fall on either side of their faces' depth: only the fine
            // ground is compared line for line.
            if (spacing > 2.0f) continue;
            const Picture wholeLines = Frame(1, cull, true);
            const Picture pieceLines = Frame(8, cull, true);
            const int lit = Count(pieceLines, 0x7D7D7D);
            ASSERT_GT(lit, 2000);
            const int gained = Changed(pieceLines, wholeLines, 0x2F2F17, 0x7D7D7D);
            const int lost = Changed(pieceLines, wholeLines, 0x7D7D7D, 0x2F2F17);
            EXPECT_LT(gained, lit / 100);
            EXPECT_LT(lost, lit / 20);
        }
    }
}

TEST_F(GroundTest, TrianglesWithinThePictureShareTheirCornersAndDrawTheSame) {
    // The ground's triangles that lie within the picture are drawn from its
    // own vertices, which carry a colour that tells a triangle's corners
    // apart; those reaching off the picture or behind the eye, and every one
    // of a ground that cannot be so coloured, have corners of their own.
    // Without shared corners, those within the picture find their outlines
    // with no division in the pixel; the picture is the same a third way.
    for (const bool flipped : {false, true}) {
        for (const float spacing : {2.0f, 6.0f}) {
            Build(spacing, flipped);
            if (HasFatalFailure()) return;
            for (const uint32_t cull : {CULL_CCW, CULL_NONE}) {
                SCOPED_TRACE(testing::Message() << "flipped " << flipped << " spacing " << spacing
                                                << " cull " << cull);
                // Corners of their own with a division; without; shared.
                Picture pictures[3];
                uint32_t shared[3] = {}, linear[3] = {};
                for (int way = 0; way < 3; ++way) {
                    gl_->Executor().SetLinearFaces(way > 0);
                    gl_->Executor().SetSharedCorners(way == 2);
                    pictures[way] = Frame(1, cull, true);
                    shared[way] = gl_->Executor().SharedInLastFrame();
                    linear[way] = gl_->Executor().LinearInLastFrame();
                }
                gl_->Executor().SetSharedCorners(true);
                gl_->Executor().SetLinearFaces(true);
                const int lit = Count(pictures[0], 0x7D7D7D);
                ASSERT_GT(lit, 2000);
                EXPECT_EQ(shared[0] + shared[1] + linear[0], 0u);
                // Those within the picture: a few in the middle of the
                // coarse ground, most of the fine.
                const uint32_t within = spacing > 2.0f ? 20u : 300u;
                EXPECT_GT(linear[1], within);
                if (flipped) {
                    EXPECT_EQ(shared[2], 0u);
                    EXPECT_EQ(linear[2], linear[1]);
                } else {
                    EXPECT_GT(shared[2], within);
                    EXPECT_EQ(linear[2], 0u);
                }
                // The same outlines from the same sums: where they differ
                // at all, by rounding at an outline's edge.
                EXPECT_LE(Differing(pictures[0], pictures[1]), lit / 1000);
                EXPECT_LE(Differing(pictures[0], pictures[2]), lit / 1000);
            }
        }
    }
}

TEST_F(GroundTest, ValleyFloorsBehindTheNearerSlopeAreLeftOut) {
    // Where the hills' near slopes fall away out of sight, the edge at the
    // foot of each such slope lies behind the crest before it: those edges
    // are not drawn as lines, and the picture is the same but for a stray
    // pixel where a crest covers one. The crests' own edges are drawn.
    Build(2.0f);
    if (HasFatalFailure()) return;
    Picture pictures[2];
    uint32_t hidden[2] = {};
    for (int hiding = 0; hiding < 2; ++hiding) {
        gl_->Executor().SetHiding(hiding == 1);
        pictures[hiding] = Frame(1, CULL_CCW, true);
        hidden[hiding] = gl_->Executor().HiddenInLastFrame();
    }
    gl_->Executor().SetHiding(true);
    const int lit = Count(pictures[0], 0x7D7D7D);
    ASSERT_GT(lit, 2000);
    EXPECT_EQ(hidden[0], 0u);
    EXPECT_GT(hidden[1], 5u);
    EXPECT_LE(Differing(pictures[0], pictures[1]), lit / 1000);
}

// Walls and ground as the arena's frame draws them: the ground solid, a wall
// panel solid (a strip of two triangles, 3 units tall from 1 below the
// ground), the ground's wireframe, then the panel's outlines as line strips
// (its one upright, then the other upright and the top).
class OutlineTest : public GlExecutorTest {
  protected:
    static constexpr Rgb kGround = 0x2F2F17, kGroundLine = 0x7D7D7D, kWall = 0x2F2F5F,
                         kWallLine = 0xC8C8FF;

    void SetCamera(const Vec3& eye, const Vec3& at) {
        view_ = MatrixLookAtLH(eye, at, {0, 1, 0});
        projection_ =
            MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 4.0f / 3.0f, 0.5f, 500.0f);
        device_->SetTransform(TransformState::View, view_);
        device_->SetTransform(TransformState::Projection, projection_);
    }

    // Where a point lands in the picture, in pixels from the top left.
    void Screen(const Vec3& p, float* x, float* y) const {
        const Vec4 c = TransformPoint(p, MatrixMultiply(view_, projection_));
        *x = (c.x / c.w + 1.0f) * FRAME_WIDTH / 2;
        *y = (1.0f - c.y / c.w) * FRAME_HEIGHT / 2;
    }

    // A panel from p to q on the ground, which is at height py under p and
    // qy under q.
    VertexBuffer* Panel(float px, float py, float pz, float qx, float qy, float qz) {
        return Vertices({{px, py - 1, pz},
                         {px, py + 2, pz},
                         {qx, qy - 1, qz},
                         {qx, qy + 2, qz},
                         {px, py + 2, pz}});
    }

    void DrawPanel(const VertexBuffer* panel, bool outline) {
        device_->SetRenderState(RenderState::CullMode, CULL_NONE);
        device_->SetStreamSource(0, panel, 0, 12);
        if (!outline) {
            device_->SetRenderState(RenderState::FillMode, FILL_SOLID);
            device_->SetRenderState(RenderState::Ambient, 0xFF000000 | kWall);
            device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
            return;
        }
        device_->SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
        device_->SetRenderState(RenderState::Ambient, 0xFF000000 | kWallLine);
        device_->DrawPrimitive(PrimitiveType::LineStrip, 0, 1);
        device_->DrawPrimitive(PrimitiveType::LineStrip, 2, 2);
    }

    // Flat ground at height 0, 48 x 48 squares of half a unit from z = `near`
    // away from the eye, in one draw large enough to go out as the arena's
    // terrain does, its nearest row first, or its farthest with `farFirst`;
    // with a `ridge`, the points from z = ridge[0] to ridge[1] stand at
    // height ridge[2]. Returns its triangles.
    int FlatGround(float near, VertexBuffer** vb, IndexBuffer** ib, bool farFirst = false,
                   const std::array<float, 3>& ridge = {}) {
        constexpr int kSquares = 48;
        constexpr float kSpacing = 0.5f;
        std::vector<Vec3> points;
        for (int r = 0; r <= kSquares; ++r)
            for (int c = 0; c <= kSquares; ++c) {
                const float z = near + r * kSpacing;
                points.push_back({c * kSpacing - kSquares * kSpacing / 2,
                                  z >= ridge[0] && z <= ridge[1] ? ridge[2] : 0, z});
            }
        std::vector<uint16_t> indices;
        const auto at = [](int r, int c) { return static_cast<uint16_t>(r * (kSquares + 1) + c); };
        for (int row = 0; row < kSquares; ++row)
            for (int c = 0, r = farFirst ? kSquares - 1 - row : row; c < kSquares; ++c)
                for (uint16_t i : {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c),
                                   at(r + 1, c + 1)})
                    indices.push_back(i);
        UploadMesh(points, indices, vb, ib);
        return kSquares * kSquares * 2;
    }

    Matrix view_{}, projection_{};
};

TEST_F(OutlineTest, WallTopOutlineIsUnbrokenAtAnyDistanceAndAngle) {
    // The panel runs from (-3, 10) to (3, 10), its foot rising from 0 to 1
    // as the ground does under the arena's walls.
    struct Case {
        const char* what;
        Vec3 eye, at;
    } const cases[] = {
        {"straight on, level with its foot", {0, 0.5f, 0}, {0, 0.5f, 10}},
        {"from the side, a little above", {-7, 3.4f, 3}, {0, 1, 10}},
        {"far off and from above", {4, 9, -30}, {0, 1, 10}},
        {"close and from above", {1, 6, 6}, {0, 1, 10}},
        {"from below, looking up at it", {-4, 0.2f, 4}, {0, 2.5f, 10}},
        {"from below and the other side, far", {14, 0.5f, -12}, {0, 2.5f, 10}},
        {"along the panel, nearly edge on, looking up", {11, 1.2f, 8.2f}, {0, 3, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetCamera(c.eye, c.at);
        const VertexBuffer* panel = Panel(-3, 0, 10, 3, 1, 10);
        DrawPanel(panel, false);
        DrawPanel(panel, true);
        const Picture picture = End();
        // The panel's triangles wholly within the picture (in some views
        // its foot reaches off it) find their outlines with no division in
        // the pixel: the same as with one.
        EXPECT_GT(gl_->Executor().LinearInLastFrame(), 0u);
        gl_->Executor().SetLinearFaces(false);
        Begin();
        SetCamera(c.eye, c.at);
        DrawPanel(panel, false);
        DrawPanel(panel, true);
        const Picture divided = End();
        gl_->Executor().SetLinearFaces(true);
        EXPECT_EQ(gl_->Executor().LinearInLastFrame(), 0u);
        EXPECT_LE(Differing(picture, divided), 2);

        // Along the top's longer screen axis, every pixel step but the last
        // two at each end has an outline pixel within one of the line.
        float ax, ay, bx, by;
        Screen({-3, 2, 10}, &ax, &ay);
        Screen({3, 3, 10}, &bx, &by);
        const bool across = std::fabs(bx - ax) >= std::fabs(by - ay);
        const float from = across ? std::min(ax, bx) : std::min(ay, by);
        const float to = across ? std::max(ax, bx) : std::max(ay, by);
        ASSERT_GT(to - from, 12.0f);
        int steps = 0, broken = 0;
        const int limit = across ? FRAME_WIDTH : FRAME_HEIGHT;
        for (int major = std::max(static_cast<int>(from) + 2, 0);
             major <= std::min(static_cast<int>(to) - 2, limit - 1); ++major) {
            const float t =
                (major + 0.5f - (across ? ax : ay)) / ((across ? bx : by) - (across ? ax : ay));
            const float minor = (across ? ay : ax) + t * ((across ? by : bx) - (across ? ay : ax));
            bool lit = false;
            for (int k = -1; k <= 1; ++k) {
                const int m = static_cast<int>(std::floor(minor)) + k;
                const int x = across ? major : m, y = across ? m : major;
                if (x >= 0 && x < FRAME_WIDTH && y >= 0 && y < FRAME_HEIGHT)
                    lit = lit || picture.At(x, y) == kWallLine;
            }
            ++steps;
            broken += !lit;
        }
        EXPECT_EQ(broken, 0) << "of " << steps << " pixel steps along the top";
    }
}

TEST_F(OutlineTest, GroundBehindAWallShowsNoPixelThroughIt) {
    // Flat ground from just behind the wall's foot away from the eye, in one
    // draw large enough to go out as the arena's terrain does; the wall
    // stands across the view with its foot below the ground.
    constexpr float kWallZ = 10.0f;
    VertexBuffer* ground = nullptr;
    IndexBuffer* groundIndices = nullptr;
    const int triangles = FlatGround(kWallZ + 0.3f, &ground, &groundIndices);
    if (HasFatalFailure()) return;
    const VertexBuffer* panel = Panel(-1.5f, 0, kWallZ, 1.5f, 0, kWallZ);

    // The lower the eye, the more grazing the ground and the steeper its
    // depth from pixel to pixel.
    struct Case {
        const char* what;
        Vec3 eye;
    } const cases[] = {
        {"eye near the ground", {0, 0.3f, kWallZ - 6}},
        {"eye near the ground, further", {0.5f, 0.5f, kWallZ - 12}},
        {"eye at the wall's top, at an angle", {-2, 1.5f, kWallZ - 10}},
        {"eye above the wall, far", {1, 3.0f, kWallZ - 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        SetCamera(c.eye, {0, 0.5f, kWallZ + 6});
        device_->SetRenderState(RenderState::CullMode, CULL_CCW);
        DrawMesh(ground, groundIndices, triangles, FILL_SOLID, 0xFF000000 | kGround, 1);
        DrawPanel(panel, false);
        device_->SetRenderState(RenderState::CullMode, CULL_CCW);
        DrawMesh(ground, groundIndices, triangles, FILL_WIREFRAME, 0xFF000000 | kGroundLine, 1);
        DrawPanel(panel, true);
        const Picture picture = End();
        ASSERT_GT(Count(picture, kGroundLine), 500) << "the ground's lines are in view";

        // The panel's face on the screen, less two pixels at each side.
        float lx, ly, rx, ry, ltx, lty, rtx, rty;
        Screen({-1.5f, -1, kWallZ}, &lx, &ly);
        Screen({1.5f, -1, kWallZ}, &rx, &ry);
        Screen({-1.5f, 2, kWallZ}, &ltx, &lty);
        Screen({1.5f, 2, kWallZ}, &rtx, &rty);
        int inside = 0, through = 0;
        for (int y = 0; y < FRAME_HEIGHT; ++y)
            for (int x = 0; x < FRAME_WIDTH; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                // The sides are upright on the screen (the eye looks level
                // enough), the top and foot straight lines.
                if (px < std::max(lx, ltx) + 2 || px > std::min(rx, rtx) - 2) continue;
                const float t = (px - lx) / (rx - lx);
                const float top = lty + t * (rty - lty), foot = ly + t * (ry - ly);
                if (py < top + 2 || py > foot - 2) continue;
                ++inside;
                const Rgb p = picture.At(x, y);
                through += p == kGround || p == kGroundLine;
            }
        ASSERT_GT(inside, 1000);
        EXPECT_EQ(through, 0) << "ground pixels over the wall's " << inside;
        EXPECT_GT(Count(picture, kWall), inside / 2);
    }
}

TEST_F(OutlineTest, WhatANearerPanelHidesIsLeftOutAndThePictureStaysTheSame) {
    // Ground from in front of a near panel to far behind it, a second panel
    // behind the first, the ground's lines and the panels' outlines: each
    // frame drawn with hiding and without, every pixel the same, and only
    // what may be left out left out.
    VertexBuffer* ground = nullptr;
    IndexBuffer* groundIndices = nullptr;
    const int triangles = FlatGround(4.0f, &ground, &groundIndices);
    if (HasFatalFailure()) return;
    const VertexBuffer* nearPanel = Panel(-4, 0, 10, 4, 0, 10);
    const VertexBuffer* farPanel = Panel(-2, 0, 14, 2, 0.5f, 14);
    // In front of the near panel, over part of it.
    const Vec3 glass[3] = {{-1, 0.2f, 8}, {3, 0.2f, 8}, {1, 2.5f, 8}};
    enum class Between { Nothing, Glass, PanelWithoutDepth };
    // The cases that hide nothing have no second panel, which the first
    // would hide.
    struct Case {
        const char* what;
        Vec3 eye, at;
        Between between;
        bool hides;
    } const cases[] = {
        {"eye low, looking at the panels", {0.5f, 0.6f, 5}, {0, 0.5f, 14}, Between::Nothing, true},
        {"eye above, at an angle", {-3, 2.5f, 2}, {0, 0.5f, 14}, Between::Nothing, true},
        // Translucent, drawn after the ground and before the panel, in front
        // of it: what it is blended over is the ground behind the panel.
        {"a translucent triangle drawn between",
         {0.5f, 0.6f, 5},
         {0, 0.5f, 14},
         Between::Glass,
         false},
        // A face that does not test depth hides nothing.
        {"the panel without depth",
         {0.5f, 0.6f, 5},
         {0, 0.5f, 14},
         Between::PanelWithoutDepth,
         false},
        // A panel reaching behind the eye hides with its part in front.
        {"the eye at the panel, looking along it",
         {0, 1, 9.8f},
         {-4, 0.5f, 10.6f},
         Between::Nothing,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture pictures[2];
        uint32_t hidden[2] = {};
        for (int hiding = 0; hiding < 2; ++hiding) {
            gl_->Executor().SetHiding(hiding == 1);
            Begin();
            SetCamera(c.eye, c.at);
            device_->SetRenderState(RenderState::CullMode, CULL_CCW);
            DrawMesh(ground, groundIndices, triangles, FILL_SOLID, 0xFF000000 | kGround, 1);
            DrawMesh(ground, groundIndices, triangles, FILL_WIREFRAME, 0xFF000000 | kGroundLine, 1);
            if (c.between == Between::Glass) {
                device_->SetRenderState(RenderState::CullMode, CULL_NONE);
                device_->SetRenderState(RenderState::FillMode, FILL_SOLID);
                SetMaterial(WhiteMaterial(0.5f));
                DrawTriangle(glass, 0xFFFF0000);
                SetMaterial(WhiteMaterial());
            }
            if (c.between == Between::PanelWithoutDepth)
                device_->SetRenderState(RenderState::ZEnable, 0);
            DrawPanel(nearPanel, false);
            device_->SetRenderState(RenderState::ZEnable, 1);
            if (c.hides) DrawPanel(farPanel, false);
            DrawPanel(nearPanel, true);
            if (c.hides) DrawPanel(farPanel, true);
            pictures[hiding] = End();
            hidden[hiding] = gl_->Executor().HiddenInLastFrame();
        }
        gl_->Executor().SetHiding(true);
        ASSERT_GT(Count(pictures[0], kGroundLine), 500) << "the ground's lines are in view";
        ASSERT_GT(Count(pictures[0], kWall), 2000) << "the near panel is in view";
        EXPECT_EQ(Differing(pictures[0], pictures[1]), 0);
        EXPECT_EQ(hidden[0], 0u) << "without hiding";
        if (c.hides)
            EXPECT_GT(hidden[1], 100u);
        else
            EXPECT_EQ(hidden[1], 0u);
    }
}

// The panel that hid the last shape is tried first for the next; a shape in
// front of that panel, within it on the picture, is still drawn. The ground's
// rows run from far to near, so that what lies behind the panel comes first,
// and a ridge just in front of it rises over its foot; a thin post nearer
// still stands among the ridge's triangles on the picture, so that theirs
// are not cells where every panel is farther than they are.
TEST_F(OutlineTest, GroundInFrontOfThePanelThatHidTheGroundBehindIsDrawn) {
    VertexBuffer* ground = nullptr;
    IndexBuffer* groundIndices = nullptr;
    const int triangles = FlatGround(4.0f, &ground, &groundIndices, true, {8.0f, 9.0f, 1.2f});
    if (HasFatalFailure()) return;
    const VertexBuffer* panel = Panel(-4, 0, 10, 4, 0, 10);
    const VertexBuffer* post = Panel(0.3f, 0, 6.5f, 0.32f, 0, 6.5f);
    Picture pictures[2];
    uint32_t hidden[2] = {};
    for (int hiding = 0; hiding < 2; ++hiding) {
        gl_->Executor().SetHiding(hiding == 1);
        Begin();
        SetCamera({0.5f, 0.6f, 5}, {0, 0.5f, 14});
        device_->SetRenderState(RenderState::CullMode, CULL_CCW);
        DrawMesh(ground, groundIndices, triangles, FILL_SOLID, 0xFF000000 | kGround, 1);
        DrawMesh(ground, groundIndices, triangles, FILL_WIREFRAME, 0xFF000000 | kGroundLine, 1);
        DrawPanel(panel, false);
        DrawPanel(post, false);
        DrawPanel(panel, true);
        DrawPanel(post, true);
        pictures[hiding] = End();
        hidden[hiding] = gl_->Executor().HiddenInLastFrame();
    }
    gl_->Executor().SetHiding(true);
    float x0, y0, x1, y1;
    Screen({-4, 2, 10}, &x0, &y0);   // the panel's top
    Screen({0, 1.2f, 9}, &x1, &y1);  // the ridge's far edge, below it
    ASSERT_GT(y1, y0 + 20) << "the ridge rises over the panel's foot, not its top";
    ASSERT_GT(Count(pictures[0], kWall), 2000) << "the panel is in view";
    EXPECT_GT(hidden[1], 100u) << "the ground behind the panel is left out";
    EXPECT_EQ(Differing(pictures[0], pictures[1]), 0);
}

TEST_F(OutlineTest, AnUprightTwoPanelsShareIsDrawnOnce) {
    // Two panels of one wall meet at an upright that each draws with its
    // outlines. Drawn again in the same colour it changes no pixel and is
    // left out; translucent, the second stroke shows, and it stays.
    // One buffer for both, as the walls have: the left panel's corners, then
    // the right one's.
    const VertexBuffer* wall = Vertices({{-4, -1, 10},
                                         {-4, 2, 10},
                                         {0, -0.5f, 10},
                                         {0, 2.5f, 10},
                                         {-4, 2, 10},
                                         {0, -0.5f, 10},
                                         {0, 2.5f, 10},
                                         {4, -1, 10},
                                         {4, 2, 10},
                                         {0, 2.5f, 10}});
    auto draw = [&](bool outline) {
        device_->SetRenderState(RenderState::CullMode, CULL_NONE);
        device_->SetStreamSource(0, wall, 0, 12);
        device_->SetRenderState(RenderState::FillMode, outline ? FILL_WIREFRAME : FILL_SOLID);
        device_->SetRenderState(RenderState::Ambient, 0xFF000000 | (outline ? kWallLine : kWall));
        for (const uint32_t first : {0u, 5u}) {
            if (!outline) {
                device_->DrawPrimitive(PrimitiveType::TriangleStrip, first, 2);
                continue;
            }
            device_->DrawPrimitive(PrimitiveType::LineStrip, first, 1);
            device_->DrawPrimitive(PrimitiveType::LineStrip, first + 2, 2);
        }
    };
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent outlines" : "opaque outlines");
        Picture pictures[2];
        uint32_t hidden[2] = {};
        for (int hiding = 0; hiding < 2; ++hiding) {
            gl_->Executor().SetHiding(hiding == 1);
            Begin();
            SetCamera({1, 1.5f, 2}, {0, 1, 10});
            draw(false);
            if (translucent) SetMaterial(WhiteMaterial(0.5f));
            draw(true);
            SetMaterial(WhiteMaterial());
            pictures[hiding] = End();
            hidden[hiding] = gl_->Executor().HiddenInLastFrame();
        }
        gl_->Executor().SetHiding(true);
        ASSERT_GT(Count(pictures[0], kWall), 20000) << "both panels are in view";
        if (!translucent) {
            ASSERT_GT(Count(pictures[0], kWallLine), 500);
        }
        EXPECT_EQ(Differing(pictures[0], pictures[1]), 0);
        EXPECT_EQ(hidden[0], 0u) << "without hiding";
        EXPECT_EQ(hidden[1], translucent ? 0u : 1u);
    }
}

TEST_F(GlExecutorTest, RunsOfSmallDrawsKeepTheirOrderAndColours) {
    // 561 panels in a grid, like the walls, with colour changes breaking the
    // runs now and then: every panel must come out in its own colour.
    constexpr int kPanels = 561, kColumns = 33;
    std::vector<Vec3> corners;
    for (int k = 0; k < kPanels; ++k) {
        const float x = 10.0f + (k % kColumns) * 23.0f, y = 10.0f + (k / kColumns) * 33.0f;
        for (const Vec3& v :
             {Px(x, y), Px(x, y + 20), Px(x + 20, y), Px(x + 20, y + 20), Px(x, y + 20)})
            corners.push_back(v);
    }
    buffers_.push_back(
        device_->CreateVertexBuffer(static_cast<uint32_t>(corners.size() * 12), FVF_XYZ));
    VertexBuffer* vb = buffers_.back().get();
    void* data = nullptr;
    ASSERT_TRUE(vb->Lock(0, 0, &data));
    std::memcpy(data, corners.data(), corners.size() * 12);
    vb->Unlock();

    auto colourOf = [](int k) { return (k / 50) % 2 == 0 ? 0xFF2F2F5Fu : 0xFFFFFF00u; };
    Begin();
    device_->SetStreamSource(0, vb, 0, 12);
    for (int k = 0; k < kPanels; ++k) {
        device_->SetRenderState(RenderState::Ambient, colourOf(k));
        device_->DrawPrimitive(PrimitiveType::TriangleStrip, 5 * k, 2);
    }
    // A later run over the first panel wins.
    device_->SetRenderState(RenderState::Ambient, 0xFF00FF00);
    device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    const Picture p = End();
    for (int k = 1; k < kPanels; ++k) {
        const int x = 20 + (k % kColumns) * 23, y = 20 + (k / kColumns) * 33;
        ASSERT_EQ(Hex(p.At(x, y)), Hex(colourOf(k) & 0xFFFFFF)) << "panel " << k;
    }
    EXPECT_EQ(Hex(p.At(20, 20)), "00FF00");
    EXPECT_EQ(Hex(p.At(32, 20)), "400080");  // between two panels
}

TEST_F(GlExecutorTest, RunsOfStripsDrawExactlyAsOneByOne) {
    // Panels of five corners, slanted and overlapping, as strips and outlines.
    std::vector<Vec3> corners;
    for (int k = 0; k < 60; ++k) {
        const float x = 30.0f + k * 12.3f, y = 100.0f + (k % 7) * 31.7f;
        for (const Vec3& v :
             {Px(x, y + 150), Px(x + 3, y), Px(x + 40, y + 170), Px(x + 47, y + 9), Px(x + 3, y)})
            corners.push_back(v);
    }
    buffers_.push_back(
        device_->CreateVertexBuffer(static_cast<uint32_t>(corners.size() * 12), FVF_XYZ));
    VertexBuffer* vb = buffers_.back().get();
    void* data = nullptr;
    ASSERT_TRUE(vb->Lock(0, 0, &data));
    std::memcpy(data, corners.data(), corners.size() * 12);
    vb->Unlock();
    device_->SetRenderState(RenderState::CullMode, CULL_CCW);
    // Two ambient values that give the same colour keep every draw apart.
    const Material half = WhiteMaterial(1.0f, 128.0f / 255.0f);
    auto frame = [&](bool apart) {
        Begin();
        device_->SetStreamSource(0, vb, 0, 12);
        for (int k = 0; k < 60; ++k) {
            const bool odd = apart && k % 2 == 1;
            SetMaterial(odd ? half : WhiteMaterial());
            device_->SetRenderState(RenderState::Ambient, odd ? 0xFFFFFFFF : 0xFF808080);
            device_->DrawPrimitive(PrimitiveType::TriangleStrip, 5 * k, 3);
        }
        for (int k = 0; k < 120; ++k) {
            const bool odd = apart && k % 2 == 1;
            SetMaterial(odd ? half : WhiteMaterial());
            device_->SetRenderState(RenderState::Ambient, odd ? 0xFFFFFFFF : 0xFF808080);
            if (k % 2 == 0)
                device_->DrawPrimitive(PrimitiveType::LineStrip, 5 * (k / 2), 1);
            else
                device_->DrawPrimitive(PrimitiveType::LineStrip, 5 * (k / 2) + 1, 3);
        }
        return End();
    };
    const Picture batched = frame(false), apart = frame(true);
    ASSERT_GT(Count(apart, 0x808080), 10000);
    EXPECT_EQ(Differing(batched, apart), 0);
}

TEST_F(GlExecutorTest, RewrittenBufferIsDrawnAsItNowStands) {
    VertexBuffer* vb = Vertices({kClockwise[0], kClockwise[1], kClockwise[2]});
    for (const float shift : {0.0f, -0.5f}) {
        void* data = nullptr;
        ASSERT_TRUE(vb->Lock(0, 0, &data));
        Vec3 moved[3];
        for (int i = 0; i < 3; ++i) moved[i] = {kClockwise[i].x + shift, kClockwise[i].y, 0.5f};
        std::memcpy(data, moved, sizeof moved);
        vb->Unlock();
        Begin();
        device_->SetStreamSource(0, vb, 0, 12);
        device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
        const Picture p = End();
        // Half the clip space is 200 pixels to the left.
        EXPECT_EQ(Hex(p.At(400, 350)), shift == 0.0f ? "FFFFFF" : "400080");
        EXPECT_EQ(Hex(p.At(200, 350)), shift == 0.0f ? "400080" : "FFFFFF");
    }
}

TEST_F(GlExecutorTest, DrawsPastTheirBuffersAreDropped) {
    VertexBuffer* vb = Vertices({kClockwise[0], kClockwise[1], kClockwise[2]});
    IndexBuffer* outOfRange = Indices({0, 1, 3});
    IndexBuffer* fine = Indices({0, 1, 2});
    Begin();
    device_->SetStreamSource(0, vb, 0, 12);
    device_->DrawPrimitive(PrimitiveType::TriangleList, 1, 1);  // vertices 1 to 3 of 3
    device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    device_->SetIndices(outOfRange);
    device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1);
    device_->SetIndices(fine);
    device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 1, 1);  // 4 indices of 3
    device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 3, 0,
                                  1);  // base pushes 2 to 3
    Picture p = End();
    // Where each would land with the missing corner read as the origin.
    for (auto [x, y] : {std::pair{400, 350}, {333, 299}, {467, 299}})
        EXPECT_EQ(Hex(p.At(x, y)), "400080") << x << "," << y;

    // The same buffers in range still draw.
    Begin();
    device_->SetStreamSource(0, vb, 0, 12);
    device_->SetIndices(fine);
    device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1);
    p = End();
    EXPECT_EQ(Hex(p.At(400, 350)), "FFFFFF");
}

TEST_F(GlExecutorTest, CameraMatricesAreRowVectorLeftHandedWithDepthZeroToOne) {
    // The eye at the origin looks along +z; +x is to the right on screen.
    const Matrix view = MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const Matrix projection =
        MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 4.0f / 3.0f, 1.0f, 100.0f);
    auto square = [](float x, float z, float half) {
        return std::vector<Vec3>{
            {x - half, -half, z}, {x - half, half, z}, {x + half, -half, z}, {x + half, half, z}};
    };
    struct Case {
        const char* what;
        float x, z;
        bool drawn;
    } cases[] = {
        {"right of the eye", 2.0f, 10.0f, true},
        {"just past the near plane", 0.0f, 1.05f, true},
        {"between the eye and the near plane", 0.0f, 0.9f, false},
        {"just before the far plane", 0.0f, 99.0f, true},
        {"past the far plane", 0.0f, 101.0f, false},
    };
    for (const Case& c : cases) {
        const std::vector<Vec3> s = square(c.x, c.z, c.z * 0.05f);
        VertexBuffer* vb = Vertices({s[0], s[1], s[2], s[3]});
        Begin();
        device_->SetTransform(TransformState::View, view);
        device_->SetTransform(TransformState::Projection, projection);
        device_->SetStreamSource(0, vb, 0, 12);
        device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        const Picture p = End();
        // Where the square's centre lands: x' = x / (z tan(fov/2) aspect).
        const float ndcX = c.x / (c.z * std::tan(std::numbers::pi_v<float> / 8) * 4.0f / 3.0f);
        const int px = static_cast<int>((ndcX + 1.0f) * 400.0f);
        EXPECT_EQ(Hex(p.At(px, 300)), c.drawn ? "FFFFFF" : "400080") << c.what;
        if (c.x > 0) {
            EXPECT_EQ(Hex(p.At(800 - px, 300)), "400080") << c.what;
        }
    }
}

TEST(GlExecutorStart, TheFirstFramesShowNothingOfTheProgramsWarmUp) {
    // At start-up the outlined faces' programs each draw a triangle in the
    // middle of the target, so that a software renderer builds their code
    // then and not in the middle of the game. Frames that do not clear must
    // find neither its colour nor its depth there.
    std::string error;
    const std::unique_ptr<OffscreenGl> gl = OffscreenGl::Create(&error);
    ASSERT_NE(gl, nullptr) << "no offscreen OpenGL context: " << error;
    Device device(PresentParameters{});
    auto picture = [&]() {
        device.EndScene();
        device.Present();
        gl->Executor().Execute(device.LastFrame());
        Picture p;
        EXPECT_TRUE(gl->Executor().ReadPixels(&p.rgba));
        if (p.rgba.size() != size_t{FRAME_WIDTH} * FRAME_HEIGHT * 4)
            p.rgba.assign(size_t{FRAME_WIDTH} * FRAME_HEIGHT * 4, 0);
        return p;
    };
    auto uniform = [](const Picture& p, Rgb* colour) {
        *colour = p.At(0, 0);
        int others = 0;
        for (int y = 0; y < FRAME_HEIGHT; ++y)
            for (int x = 0; x < FRAME_WIDTH; ++x) others += p.At(x, y) != *colour;
        return others;
    };

    // Nothing drawn: one colour all over.
    ASSERT_TRUE(device.BeginScene());
    Rgb background = 0;
    EXPECT_EQ(uniform(picture(), &background), 0) << "background " << Hex(background);

    // A far triangle over the whole picture, depth-tested: drawn everywhere.
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::FillMode, FILL_SOLID);
    device.SetRenderState(RenderState::CullMode, CULL_NONE);
    device.SetRenderState(RenderState::Ambient, 0xFF20A040);
    Material white = WhiteMaterial();
    device.SetMaterial(&white);
    const auto vb = device.CreateVertexBuffer(36, FVF_XYZ);
    const Vec3 far[3] = {{-3.0f, -3.0f, 0.99f}, {0.0f, 6.0f, 0.99f}, {3.0f, -3.0f, 0.99f}};
    void* data = nullptr;
    ASSERT_TRUE(vb->Lock(0, 0, &data));
    std::memcpy(data, far, sizeof far);
    vb->Unlock();
    ASSERT_TRUE(device.BeginScene());
    device.SetStreamSource(0, vb.get(), 0, 12);
    device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    Rgb drawn = 0;
    EXPECT_EQ(uniform(picture(), &drawn), 0);
    EXPECT_EQ(Hex(drawn), "20A040");
}

TEST(GlExecutorStart, FramesDrawnIntoTheDrawableAreThoseDrawnOffscreen) {
    // The page draws its frames straight into the canvas. The same frame
    // drawn so must give the offscreen picture, depth test included, and be
    // read back from where it was drawn.
    std::string error;
    const std::unique_ptr<OffscreenGl> gl = OffscreenGl::Create(&error, 24);
    ASSERT_NE(gl, nullptr) << "no offscreen OpenGL context: " << error;
    GlExecutor& executor = gl->Executor();
    Device device(PresentParameters{});
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::CullMode, CULL_NONE);
    Material white = WhiteMaterial();
    device.SetMaterial(&white);
    // The nearer triangle first, the farther over it: only the depth test
    // keeps the nearer one in front where they overlap.
    const Vec3 corners[6] = {Px(100, 500, 0.3f), Px(300, 100, 0.3f), Px(500, 500, 0.3f),
                             Px(300, 500, 0.6f), Px(500, 100, 0.6f), Px(700, 500, 0.6f)};
    const auto vb = device.CreateVertexBuffer(sizeof corners, FVF_XYZ);
    void* data = nullptr;
    ASSERT_TRUE(vb->Lock(0, 0, &data));
    std::memcpy(data, corners, sizeof corners);
    vb->Unlock();
    auto frame = [&](bool both) {
        EXPECT_TRUE(device.BeginScene());
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f);
        device.SetStreamSource(0, vb.get(), 0, 12);
        device.SetRenderState(RenderState::Ambient, 0xFF20A040);
        device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
        if (both) {
            device.SetRenderState(RenderState::Ambient, 0xFFC03010);
            device.DrawPrimitive(PrimitiveType::TriangleList, 3, 1);
        }
        device.EndScene();
        device.Present();
        executor.Execute(device.LastFrame());
        Picture p;
        EXPECT_TRUE(executor.ReadPixels(&p.rgba));
        return p;
    };

    const Picture offscreen = frame(true);
    ASSERT_EQ(offscreen.rgba.size(), size_t{FRAME_WIDTH} * FRAME_HEIGHT * 4);
    EXPECT_EQ(Hex(offscreen.At(350, 400)), "20A040") << "the nearer triangle where they overlap";
    EXPECT_EQ(Hex(offscreen.At(600, 450)), "C03010");
    const Picture other = frame(false);  // left offscreen, unlike the next one
    EXPECT_EQ(Hex(other.At(600, 450)), "400080");

    executor.DrawIntoDrawable(true);
    std::vector<uint8_t> none;
    EXPECT_FALSE(executor.ReadPixels(&none)) << "no frame drawn into the drawable yet";
    const Picture drawable = frame(true);
    EXPECT_TRUE(drawable.rgba == offscreen.rgba);
    EXPECT_EQ(Hex(drawable.At(350, 400)), "20A040");
    EXPECT_EQ(Hex(drawable.At(600, 450)), "C03010");
    // Presenting has nothing to do, and what it would draw cannot be read.
    EXPECT_TRUE(executor.DrawToDefaultFramebuffer(FRAME_WIDTH, FRAME_HEIGHT));
    std::vector<uint8_t> presented;
    EXPECT_FALSE(executor.ReadPresented(FRAME_WIDTH, FRAME_HEIGHT, PresentWay::Gl, &presented));
    const Picture again = frame(true);
    EXPECT_TRUE(again.rgba == offscreen.rgba);

    executor.DrawIntoDrawable(false);
    EXPECT_TRUE(frame(true).rgba == offscreen.rgba);
}

TEST_F(GlExecutorTest, MultisampleStateSmoothsEdgesWhenTheContextCan) {
    auto distinctColours = [](const Picture& p) {
        std::vector<Rgb> seen;
        for (int x = 200; x < 400; ++x)
            for (int y = 150; y < 450; ++y)
                if (std::find(seen.begin(), seen.end(), p.At(x, y)) == seen.end())
                    seen.push_back(p.At(x, y));
        return seen.size();
    };
    Begin();
    DrawTriangle(kClockwise, 0xFFFFFFFF);
    EXPECT_EQ(distinctColours(End()), 2u) << "hard edges without multisampling";

    device_->SetRenderState(RenderState::MultisampleAntialias, 1);
    Begin();
    DrawTriangle(kClockwise, 0xFFFFFFFF);
    const Picture smooth = End();
    device_->SetRenderState(RenderState::MultisampleAntialias, 0);
    Begin();
    const Picture cleared = End();
    EXPECT_EQ(Hex(cleared.At(400, 350)), "400080");
    // llvmpipe takes 4 samples: the slanted edges get in-between colours.
    EXPECT_GT(distinctColours(smooth), 2u);
    EXPECT_EQ(Hex(smooth.At(400, 350)), "FFFFFF");
}

TEST_F(GlExecutorTest, SoftwareRendererReportsNoMultisampling) {
    const std::string renderer = gl_->Executor().Renderer();
    ASSERT_FALSE(renderer.empty());
    if (!IsSoftwareRenderer(renderer)) GTEST_SKIP() << "hardware renderer: " << renderer;
    const MultisampleSupport s = gl_->Executor().QueryMultisampleSupport();
    for (int f = 0; f < 2; ++f)
        for (int n = 0; n < 5; ++n) EXPECT_FALSE(s.supported[f][n]) << f << " " << n;
}

TEST_F(GlExecutorTest, ReadPixelsNeedsAFrame) {
    std::string error;
    std::unique_ptr<GlExecutor> fresh = GlExecutor::Create(&error);
    ASSERT_NE(fresh, nullptr) << error;
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(fresh->ReadPixels(&rgba));
    EXPECT_FALSE(gl_->Executor().ReadPixels(nullptr));
}

// The software renderer's threads are moved about as a frame is handed over
// and finished, but never onto a processor the game may not use, and turning
// that off gives them back every processor it may use.
TEST(GlExecutorThreads, TheRenderersThreadsKeepToTheProcessorsTheGameMayUse) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++c)
        if (CPU_ISSET(c, &all)) CPU_SET(c, &two);
    if (CPU_COUNT(&two) < 2) GTEST_SKIP() << "a single processor";
    // The threads of the process that are the renderer's, by their names.
    auto rendererThreads = []() {
        std::vector<pid_t> ids;
        DIR* tasks = opendir("/proc/self/task");
        while (tasks != nullptr) {
            const dirent* entry = readdir(tasks);
            if (entry == nullptr) break;
            char path[300], name[32] = {};
            std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
            FILE* f = std::fopen(path, "r");
            if (f == nullptr) continue;
            if (std::fgets(name, sizeof name, f) != nullptr &&
                std::strncmp(name, "llvmpipe-", 9) == 0)
                ids.push_back(std::atoi(entry->d_name));
            std::fclose(f);
        }
        if (tasks != nullptr) closedir(tasks);
        return ids;
    };
    const std::vector<pid_t> before = rendererThreads();
    // The game is started on two processors of those the machine has.
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    std::string error;
    std::unique_ptr<OffscreenGl> gl = OffscreenGl::Create(&error);
    ASSERT_NE(gl, nullptr) << "no offscreen OpenGL context: " << error;
    std::vector<pid_t> threads;
    for (const pid_t id : rendererThreads())
        if (std::find(before.begin(), before.end(), id) == before.end()) threads.push_back(id);
    if (threads.empty()) {
        sched_setaffinity(0, sizeof all, &all);
        GTEST_SKIP() << "the renderer has no threads of its own: " << gl->Executor().Renderer();
    }

    Device device(PresentParameters{});
    auto frame = [&]() {
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f);
        ASSERT_TRUE(device.BeginScene());
        device.EndScene();
        device.Present();
        gl->Executor().Execute(device.LastFrame());
    };
    // Whether every thread may run on both processors; none may run elsewhere.
    auto onBoth = [&]() {
        bool every = true;
        for (const pid_t id : threads) {
            cpu_set_t set, outside;
            EXPECT_EQ(sched_getaffinity(id, sizeof set, &set), 0);
            CPU_XOR(&outside, &set, &two);
            CPU_AND(&outside, &outside, &set);
            EXPECT_GT(CPU_COUNT(&set), 0) << "thread " << id;
            EXPECT_EQ(CPU_COUNT(&outside), 0) << "thread " << id << " may leave the two processors";
            every = every && CPU_EQUAL(&set, &two);
        }
        return every;
    };
    frame();
    EXPECT_FALSE(onBoth()) << "the threads were not placed";
    gl->Executor().SetThreadPlacement(false);
    EXPECT_TRUE(onBoth());
    frame();
    EXPECT_TRUE(onBoth()) << "placed again while turned off";
    sched_setaffinity(0, sizeof all, &all);
}

TEST(IsSoftwareRenderer, NamesMesasProcessorRenderers) {
    EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
    EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
    EXPECT_FALSE(IsSoftwareRenderer(""));
}

TEST(LetterboxRect, KeepsFourByThreeCentred) {
    struct Case {
        int w, h;
        PixelRect r;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},     {1920, 1080, {240, 0, 1440, 1080}},
        {1280, 1024, {0, 32, 1280, 960}}, {1024, 768, {0, 0, 1024, 768}},
        {801, 600, {0, 0, 800, 600}},     {3440, 1440, {760, 0, 1920, 1440}},
        {400, 1000, {0, 350, 400, 300}},  {0, 0, {0, 0, 0, 0}},
        {-5, 600, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PixelRect r = LetterboxRect(c.w, c.h);
        EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
    }
}

// A window of each size gets the same pixels from the picture scaled on the
// processor as from the picture drawn by OpenGL, bars included. The picture is
// a lattice of one-pixel lines, each of its own colour, so that a column or a
// row taken from the wrong texel shows. Sizes with a window pixel's centre
// exactly on a texel's edge are left out: either texel is nearest there, and
// the renderer's rounding picks now one, now the other.
TEST_F(GlExecutorTest, PresentOnTheProcessorGivesTheDrawnPresentsPixels) {
    Begin();
    DrawTriangle(kClockwise, 0xFF30A050);
    device_->SetRenderState(RenderState::ZEnable, 0);
    for (int k = 0; k < 2 * FRAME_WIDTH / 3; ++k) {
        const bool upright = k < FRAME_WIDTH / 3;
        const float at = 3.0f * static_cast<float>(upright ? k : k - FRAME_WIDTH / 3) + 0.5f;
        device_->SetRenderState(RenderState::Ambient, 0xFF000000u | ((k * 37u) & 0xFFu) << 16 |
                                                          (k & 0xFFu) << 8 |
                                                          (upright ? 0x40 : 0xC0));
        device_->SetStreamSource(0,
                                 upright ? Vertices({Px(at, 0.5f), Px(at, 599.5f)})
                                         : Vertices({Px(0.5f, at), Px(799.5f, at)}),
                                 0, 12);
        device_->DrawPrimitive(PrimitiveType::LineStrip, 0, 1);
    }
    const Picture frame = End();

    // One to one, the scaled picture is the frame itself.
    std::vector<uint8_t> scaled, drawn;
    ASSERT_TRUE(
        gl_->Executor().ReadPresented(FRAME_WIDTH, FRAME_HEIGHT, PresentWay::Processor, &scaled));
    EXPECT_TRUE(scaled == frame.rgba);

    const struct {
        int w, h;
    } sizes[] = {{800, 600},   {1024, 768}, {1280, 720}, {1920, 1080}, {1366, 768},
                 {1280, 1024}, {768, 1024}, {640, 480},  {160, 120}};
    for (const auto& size : sizes) {
        ASSERT_TRUE(gl_->Executor().ReadPresented(size.w, size.h, PresentWay::Gl, &drawn));
        ASSERT_TRUE(gl_->Executor().ReadPresented(size.w, size.h, PresentWay::Processor, &scaled));
        ASSERT_EQ(scaled.size(), drawn.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < drawn.size(); i += 4)
            if (std::memcmp(&drawn[i], &scaled[i], 3) != 0 && differing++ == 0) first = i / 4;
        EXPECT_EQ(differing, 0u) << size.w << "x" << size.h << ", first at x " << first % size.w
                                 << " y " << first / size.w;
    }
    EXPECT_FALSE(gl_->Executor().ReadPresented(0, 600, PresentWay::Processor, &scaled));
}

}  // namespace
