// The device's record of a frame: every draw carries its own arguments, the
// states and the material current when it was issued, and the matrices set
// by then, whichever of the three ways it was drawn.
#include <gtest/gtest.h>

#include <functional>

#include "platform/draw/graphics.h"

using namespace platform;

namespace {

// Only the red of the ambient and the alpha of the diffuse vary, because the tests look for those
// two in the record as materialAmbient.r and materialAlpha. The ambient's own alpha stays 1, so a
// recorded materialAlpha of 0.5 can only have come from the diffuse colour.
Material WithAmbient(float r, float alpha) {
    Material m{};
    m.ambient = {r, 0.25f, 0.5f, 1.0f};
    m.diffuse = {0.0f, 0.0f, 0.0f, alpha};
    return m;
}

// A draw's matrices and states are among its own frame's.
void ExpectMatricesRecorded(const FrameRecord& f) {
    // A draw holds positions in the frame's lists, not matrices or states of its own. A position
    // left over from a longer, earlier frame would run past the end of a short new one, which is
    // what these bounds catch.
    for (const DrawCall& d : f.draws) {
        EXPECT_LT(d.world, f.matrices.size());
        EXPECT_LT(d.view, f.matrices.size());
        EXPECT_LT(d.projection, f.matrices.size());
        EXPECT_LT(d.state, f.states.size());
    }
}

}  // namespace

TEST(DeviceRecord, EachDrawCarriesItsArgumentsStatesAndMatrices) {
    Device device(PresentParameters{});
    auto vb = device.CreateVertexBuffer(12 * 40, FVF_XYZ);
    auto ib = device.CreateIndexBuffer(2 * 60);
    auto mesh = device.CreateMesh(4, 6);
    uint32_t* attributes = nullptr;
    ASSERT_TRUE(mesh->LockAttributeBuffer(&attributes));
    const uint32_t subsets[4] = {0, 5, 5, 0};
    std::copy(subsets, subsets + 4, attributes);
    mesh->UnlockAttributeBuffer();

    const Matrix view = MatrixTranslation(1.0f, 2.0f, 3.0f);
    const Matrix projection = MatrixScaling(2.0f, 2.0f, 1.0f);
    device.SetTransform(TransformState::View, view);
    device.SetTransform(TransformState::Projection, projection);
    device.SetTransform(TransformState::World, MatrixTranslation(7.0f, 0.0f, 0.0f));
    const Material first = WithAmbient(0.125f, 1.0f);
    device.SetMaterial(&first);
    device.SetRenderState(RenderState::Ambient, 0xFF102030u);
    device.SetStreamSource(0, vb.get(), 0, 12);
    device.SetIndices(ib.get());
    device.DrawPrimitive(PrimitiveType::LineStrip, 3, 9);

    device.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
    device.SetRenderState(RenderState::CullMode, CULL_NONE);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    const Material second = WithAmbient(0.75f, 0.5f);
    device.SetMaterial(&second);
    device.DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 4, 1, 20, 6, 11);

    device.SetTransform(TransformState::World, MatrixTranslation(0.0f, 9.0f, 0.0f));
    mesh->DrawSubset(5);

    const FrameRecord& f = device.CurrentFrame();
    ASSERT_EQ(f.draws.size(), 3u);
    struct Want {
        PrimitiveType primitive;
        bool indexed;
        int32_t subset;
        uint32_t startVertex, minIndex, numVertices, startIndex, count;
        const VertexBuffer* vertices;
        const IndexBuffer* indices;
        uint32_t fill, cull;
        bool z, blend;
        float ambientRed, alpha, worldX, worldY;
    };
    const Want want[3] = {
        {PrimitiveType::LineStrip, false, -1, 3, 0, 0, 0, 9, vb.get(), nullptr, FILL_SOLID,
         CULL_CCW, true, false, 0.125f, 1.0f, 7.0f, 0.0f},
        {PrimitiveType::TriangleStrip, true, -1, 4, 1, 20, 6, 11, vb.get(), ib.get(),
         FILL_WIREFRAME, CULL_NONE, false, true, 0.75f, 0.5f, 7.0f, 0.0f},
        // The mesh's faces 1 and 2 carry subset 5: one draw of two triangles
        // from its own buffers.
        {PrimitiveType::TriangleList, true, 5, 0, 0, 6, 3, 2, &mesh->Vertices(), &mesh->Indices(),
         FILL_WIREFRAME, CULL_NONE, false, true, 0.75f, 0.5f, 0.0f, 9.0f},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DrawCall& d = f.draws[i];
        const Want& w = want[i];
        EXPECT_EQ(d.primitive, w.primitive);
        EXPECT_EQ(d.indexed, w.indexed);
        EXPECT_EQ(d.meshSubset, w.subset);
        EXPECT_EQ(d.startVertex, w.startVertex);
        EXPECT_EQ(d.minIndex, w.minIndex);
        EXPECT_EQ(d.numVertices, w.numVertices);
        EXPECT_EQ(d.startIndex, w.startIndex);
        EXPECT_EQ(d.primitiveCount, w.count);
        EXPECT_EQ(d.vertices, w.vertices);
        EXPECT_EQ(d.stride, 12u);
        EXPECT_EQ(d.indices, w.indices);
        EXPECT_EQ(f.StateOf(d).fillMode, w.fill);
        EXPECT_EQ(f.StateOf(d).cullMode, w.cull);
        EXPECT_EQ(f.StateOf(d).zEnable, w.z);
        EXPECT_EQ(f.StateOf(d).alphaBlend, w.blend);
        EXPECT_EQ(f.StateOf(d).ambient, 0xFF102030u);
        EXPECT_EQ(f.StateOf(d).materialAmbient.r, w.ambientRed);
        EXPECT_EQ(f.StateOf(d).materialAlpha, w.alpha);
        EXPECT_EQ(f.WorldOf(d).m[3][0], w.worldX);
        EXPECT_EQ(f.WorldOf(d).m[3][1], w.worldY);
        EXPECT_EQ(f.ViewOf(d).m[3][2], 3.0f);
        EXPECT_EQ(f.ProjectionOf(d).m[0][0], 2.0f);
    }
    // Matrices are recorded once for the draws that share them.
    EXPECT_EQ(f.draws[0].world, f.draws[1].world);
    EXPECT_NE(f.draws[1].world, f.draws[2].world);
    EXPECT_EQ(f.draws[0].view, f.draws[2].view);
    // And so are the states: a matrix set alone between two draws adds none.
    EXPECT_EQ(f.states.size(), 2u);
    EXPECT_EQ(f.draws[1].state, f.draws[2].state);
    // The commands name the draws in order.
    std::vector<uint32_t> named;
    for (const Command& c : f.commands)
        if (c.kind == CommandKind::Draw) named.push_back(c.value);
    EXPECT_EQ(named, (std::vector<uint32_t>{0, 1, 2}));

    // The next frame records the matrices that still hold afresh.
    device.Present();
    device.DrawPrimitive(PrimitiveType::LineStrip, 0, 1);
    const FrameRecord& next = device.CurrentFrame();
    ASSERT_EQ(next.draws.size(), 1u);
    ExpectMatricesRecorded(next);
    EXPECT_EQ(next.WorldOf(next.draws[0]).m[3][1], 9.0f);
    EXPECT_EQ(next.ViewOf(next.draws[0]).m[3][2], 3.0f);
    EXPECT_EQ(next.StateOf(next.draws[0]).fillMode, FILL_WIREFRAME);
}

// Draws come in runs with nothing set between them; whatever is set alone
// between two draws shows in the second and not in the first.
TEST(DeviceRecord, ASettingAloneBetweenTwoDrawsReachesTheSecond) {
    const Material other = WithAmbient(0.875f, 0.25f);
    struct Case {
        const char* name;
        std::function<void(Device&)> set;
        std::function<bool(const FrameRecord&, const DrawCall&)> shows;
    };
    const Case cases[] = {
        {"fill", [](Device& d) { d.SetRenderState(RenderState::FillMode, FILL_WIREFRAME); },
         [](const FrameRecord& f, const DrawCall& c) {
             return f.StateOf(c).fillMode == FILL_WIREFRAME;
         }},
        {"cull", [](Device& d) { d.SetRenderState(RenderState::CullMode, CULL_NONE); },
         [](const FrameRecord& f, const DrawCall& c) {
             return f.StateOf(c).cullMode == CULL_NONE;
         }},
        {"depth", [](Device& d) { d.SetRenderState(RenderState::ZEnable, 0); },
         [](const FrameRecord& f, const DrawCall& c) { return !f.StateOf(c).zEnable; }},
        {"blend", [](Device& d) { d.SetRenderState(RenderState::AlphaBlendEnable, 1); },
         [](const FrameRecord& f, const DrawCall& c) { return f.StateOf(c).alphaBlend; }},
        {"ambient", [](Device& d) { d.SetRenderState(RenderState::Ambient, 0xFF445566u); },
         [](const FrameRecord& f, const DrawCall& c) {
             return f.StateOf(c).ambient == 0xFF445566u;
         }},
        {"material", [&other](Device& d) { d.SetMaterial(&other); },
         [](const FrameRecord& f, const DrawCall& c) {
             return f.StateOf(c).materialAmbient.r == 0.875f && f.StateOf(c).materialAlpha == 0.25f;
         }},
        {"world",
         [](Device& d) { d.SetTransform(TransformState::World, MatrixTranslation(5, 0, 0)); },
         [](const FrameRecord& f, const DrawCall& c) { return f.WorldOf(c).m[3][0] == 5.0f; }},
        {"view",
         [](Device& d) { d.SetTransform(TransformState::View, MatrixTranslation(0, 6, 0)); },
         [](const FrameRecord& f, const DrawCall& c) { return f.ViewOf(c).m[3][1] == 6.0f; }},
        {"projection",
         [](Device& d) { d.SetTransform(TransformState::Projection, MatrixScaling(3, 1, 1)); },
         [](const FrameRecord& f, const DrawCall& c) { return f.ProjectionOf(c).m[0][0] == 3.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device device(PresentParameters{});
        auto vb = device.CreateVertexBuffer(12 * 40, FVF_XYZ);
        const Material first = WithAmbient(0.125f, 1.0f);
        device.SetMaterial(&first);
        device.SetStreamSource(0, vb.get(), 0, 12);
        // A frame before, so that the one looked at starts from recorded states.
        device.DrawPrimitive(PrimitiveType::LineStrip, 0, 1);
        device.Present();
        device.DrawPrimitive(PrimitiveType::LineStrip, 0, 1);
        device.DrawPrimitive(PrimitiveType::LineStrip, 2, 1);
        c.set(device);
        device.DrawPrimitive(PrimitiveType::LineStrip, 4, 1);
        const FrameRecord& f = device.CurrentFrame();
        ASSERT_EQ(f.draws.size(), 3u);
        ExpectMatricesRecorded(f);
        EXPECT_FALSE(c.shows(f, f.draws[0]));
        EXPECT_FALSE(c.shows(f, f.draws[1]));
        EXPECT_TRUE(c.shows(f, f.draws[2]));
        EXPECT_EQ(f.draws[2].startVertex, 4u);
    }
}

// What a draw's caller filled in stays with that draw: an indexed draw or a
// mesh's subset leaves nothing in the plain draw after it.
TEST(DeviceRecord, ADrawKeepsNothingOfTheDrawBefore) {
    Device device(PresentParameters{});
    auto vb = device.CreateVertexBuffer(12 * 40, FVF_XYZ);
    auto ib = device.CreateIndexBuffer(2 * 60);
    auto mesh = device.CreateMesh(2, 4);
    device.SetStreamSource(0, vb.get(), 0, 12);
    device.SetIndices(ib.get());
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 4, 1, 20, 6, 11);
    device.DrawPrimitive(PrimitiveType::LineStrip, 3, 2);
    mesh->DrawSubset(0);
    device.DrawPrimitive(PrimitiveType::LineStrip, 5, 1);
    const FrameRecord& f = device.CurrentFrame();
    ASSERT_EQ(f.draws.size(), 4u);
    EXPECT_TRUE(f.draws[0].indexed);
    EXPECT_EQ(f.draws[2].meshSubset, 0);
    for (int i : {1, 3}) {
        SCOPED_TRACE(i);
        const DrawCall& d = f.draws[i];
        EXPECT_FALSE(d.indexed);
        EXPECT_EQ(d.meshSubset, -1);
        EXPECT_EQ(d.minIndex, 0u);
        EXPECT_EQ(d.numVertices, 0u);
        EXPECT_EQ(d.startIndex, 0u);
        EXPECT_EQ(d.indices, nullptr);
        EXPECT_EQ(d.vertices, vb.get());
        EXPECT_EQ(d.primitive, PrimitiveType::LineStrip);
    }
    EXPECT_EQ(f.draws[1].startVertex, 3u);
    EXPECT_EQ(f.draws[1].primitiveCount, 2u);
    EXPECT_EQ(f.draws[3].startVertex, 5u);
}
