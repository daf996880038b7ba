#include <gtest/gtest.h>

#include <cstring>

#include "support/fresh_world.h"

using platform::DrawCall;
using platform::PrimitiveType;

namespace {

TEST(Pyramid, OwnsACopyOfTheTetrahedron) {
    FreshWorld fw;
    Pyramid p(&fw.device(), 0, 0, 0, 0);
    ASSERT_EQ(p.vertexBuffer->Length(), 48u);
    ASSERT_EQ(p.indexBuffer->Length(), 24u);
    EXPECT_EQ(std::memcmp(p.vertexBuffer->Data(), tetrahedronVertices, 48), 0);
    EXPECT_EQ(std::memcmp(p.indexBuffer->Data(), tetrahedronIndices, 24), 0);
    EXPECT_EQ(reinterpret_cast<const ArenaVertex*>(p.vertexBuffer->Data())[3].y, 2.0f);
}

// Each Update draws four yellow rings climbing the faces, then the body.
TEST(Pyramid, RingsClimbAndWrapAndTheBodyPulses) {
    struct Case {
        int32_t ticksBefore;
        float t[4];
        uint32_t colour;
    } cases[] = {
        {0, {1, 17, 33, 49}, 0xFFFF8B00},    // the first Update in the last phase
        {46, {47, 63, 15, 31}, 0xFFFF0000},  // the second ring at the tip
        {47, {48, 0, 16, 32}, 0xFFFF0000},   // and back at the base
        {15, {16, 32, 48, 0}, 0xFFFFFD00},   // nearly yellow
    };
    for (const Case& c : cases) {
        FreshWorld fw;
        platform::Device& dev = fw.device();
        Pyramid p(&dev, 10, -20, 30, 0);
        p.ticks = c.ticksBefore;
        dev.SetRenderState(platform::RenderState::FillMode, platform::FILL_WIREFRAME);
        dev.SetRenderState(platform::RenderState::CullMode, platform::CULL_CW);
        p.Update();
        EXPECT_EQ(p.ticks, c.ticksBefore + 1);

        const auto& draws = fw.frame().draws;
        ASSERT_EQ(draws.size(), 5u);
        for (int k = 0; k < 4; ++k) {
            const DrawCall& d = draws[k];
            EXPECT_EQ(d.primitive, PrimitiveType::TriangleList);
            EXPECT_FALSE(d.indexed);
            EXPECT_EQ(d.startVertex, 0u);
            EXPECT_EQ(d.primitiveCount, 1u);
            EXPECT_EQ(d.vertices, p.vertexBuffer.get());
            EXPECT_EQ(d.stride, 12u);
            EXPECT_EQ(d.fillMode, platform::FILL_WIREFRAME);
            EXPECT_EQ(d.cullMode, platform::CULL_NONE);
            EXPECT_EQ(d.ambient, 0xFFFFFF00u);
            EXPECT_EQ(d.materialAlpha, 1.0f);
            const platform::Matrix& w = fw.frame().WorldOf(d);
            EXPECT_FLOAT_EQ(w.m[0][0], 8 - 0.125f * c.t[k]) << c.ticksBefore << " ring " << k;
            EXPECT_FLOAT_EQ(w.m[3][1], -20.01f + 0.25f * c.t[k]) << c.ticksBefore << " ring " << k;
            EXPECT_FLOAT_EQ(w.m[3][0], 10);
            EXPECT_FLOAT_EQ(w.m[3][2], 30);
        }
        const DrawCall& body = draws[4];
        EXPECT_TRUE(body.indexed);
        EXPECT_EQ(body.primitive, PrimitiveType::TriangleList);
        EXPECT_EQ(body.startVertex, 0u);
        EXPECT_EQ(body.minIndex, 0u);
        EXPECT_EQ(body.numVertices, 4u);
        EXPECT_EQ(body.startIndex, 0u);
        EXPECT_EQ(body.primitiveCount, 4u);
        EXPECT_EQ(body.indices, p.indexBuffer.get());
        EXPECT_EQ(body.fillMode, platform::FILL_SOLID);
        EXPECT_EQ(body.cullMode, platform::CULL_NONE);
        EXPECT_EQ(body.ambient, c.colour) << c.ticksBefore;
        EXPECT_EQ(body.materialAlpha, 0.5f);
        const platform::Matrix& w = fw.frame().WorldOf(body);
        EXPECT_FLOAT_EQ(w.m[0][0], 8);
        EXPECT_FLOAT_EQ(w.m[1][1], 8);
        EXPECT_FLOAT_EQ(w.m[3][1], -20.01f);

        EXPECT_EQ(dev.GetRenderState(platform::RenderState::FillMode), platform::FILL_SOLID);
        EXPECT_EQ(dev.GetRenderState(platform::RenderState::CullMode), platform::CULL_CCW);
    }
}

}  // namespace
