/*
 * Issues the device calls of a frame that no entity makes: the clear, the arena with its walls and
 * sky, and the texts. Device state carries over from one draw to the next, so the order of the
 * calls matters: walls and sky, for instance, reuse the vertex format set with the terrain stream.
 */
#include "flow/frame_passes.h"

#include "render/camera.h"

using namespace platform;

namespace {
// Counts for a triangular grid with arenaSize points on a side: 5 points would give 16 triangles
// over 15 vertices.
constexpr int32_t kTriangles = (arenaSize - 1) * (arenaSize - 1);
constexpr int32_t kVertices = arenaSize * (arenaSize + 1) / 2;
// The division drops any remainder; a side of 9 points would give 3 * 4 / 2 = 6 panels.
constexpr int32_t kPanels = ((arenaSize - 1) / 4 + 1) * ((arenaSize - 1) / 4 + 2) / 2;

void SetTerrainStream(Device& d, const Arena& a) {
    d.SetStreamSource(0, a.terrainVertexBuffer.get(), 0, 12);
    d.SetFVF(FVF_XYZ);
    d.SetIndices(a.terrainIndexBuffer.get());
}
}  // namespace

// Thirteen characters and the closing zero. DrawTexts passes the 13 itself, so a new text must
// change that number and both array sizes.
const char creditLine[14] = "A SMALL CREW.";

void ClearFrame(Device& device) {
    device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f);
}

void DrawArenaPasses(Device& d, const Game& w, float cx, float cz) {
    const Arena& a = w.arena;
    ApplyCamera(d, *w.player);

    // Solid pass: dark faces under the wire lines.
    SetWorldTransform(d, 0, 0, 0, 0, 1);
    d.SetRenderState(RenderState::CullMode, CULL_CCW);
    d.SetRenderState(RenderState::Ambient, 0xFF2F2F17u);
    d.SetRenderState(RenderState::FillMode, FILL_SOLID);
    d.SetMaterial(w.sceneMaterial.get());
    SetTerrainStream(d, a);
    d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kVertices, 0, kTriangles);
    SetWorldTransform(d, 0, 0, 0, 0, 1);
    d.SetStreamSource(0, a.wallVertexBuffer.get(), 0, 12);
    d.SetRenderState(RenderState::Ambient, 0xFF2F2F5Fu);
    d.SetRenderState(RenderState::CullMode, CULL_NONE);
    // Each panel owns five vertices in the buffer, and its two triangles use the first four.
    for (int32_t k = 0; k < kPanels; ++k) d.DrawPrimitive(PrimitiveType::TriangleStrip, 5 * k, 2);

    // Wireframe pass: every terrain edge over its face, and the walls' upright and top edges.
    d.SetRenderState(RenderState::CullMode, CULL_CCW);
    d.SetRenderState(RenderState::Ambient, 0xFF7D7D7Du);
    d.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
    SetTerrainStream(d, a);
    d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kVertices, 0, kTriangles);
    SetWorldTransform(d, 0, 0, 0, 0, 1);
    d.SetStreamSource(0, a.wallVertexBuffer.get(), 0, 12);
    d.SetRenderState(RenderState::Ambient, 0xFFC8C8FFu);
    d.SetRenderState(RenderState::CullMode, CULL_NONE);
    // Two strips instead of one leave out the panel's diagonal: panel 1 draws 5-6 and 7-8-9, but
    // not 6-7.
    for (int32_t k = 0; k < kPanels; ++k) {
        d.DrawPrimitive(PrimitiveType::LineStrip, 5 * k, 1);
        d.DrawPrimitive(PrimitiveType::LineStrip, 5 * k + 2, 2);
    }

    // Sky: two 9 x 9 grids of huge triangle outlines above and below, turning
    // together, once the intro is nearly over. They keep the wireframe fill.
    d.SetStreamSource(0, a.skyVertexBuffer.get(), 0, 12);
    d.SetRenderState(RenderState::Ambient, 0xFF818181u);
    if (w.frameCount > 250) {
        const float heading = static_cast<float>(static_cast<double>(w.frameCount) / 80.0);
        // Built once, because all 162 triangles share the turn and differ only in place. The
        // heading is in radians: frame 320 gives 4.
        const Matrix turn = ScaledTurn(heading, 550);
        for (int i = -4000; i <= 4000; i += 1000)
            for (int j = -4000; j <= 4000; j += 1000) {
                d.SetTransform(TransformState::World, Placed(turn, cx + j, 100, cz + i));
                d.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
                d.SetTransform(TransformState::World, Placed(turn, cx + j, -100, cz + i));
                d.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
            }
    }
    // Walls and sky are drawn with culling off. It is turned on again for the entities that
    // follow, but the wireframe fill stays set.
    d.SetRenderState(RenderState::CullMode, CULL_CCW);
}

void DrawTexts(Device& device, Game& w) {
    device.SetRenderState(RenderState::Ambient, 0xFFFFFFFFu);
    device.SetMaterial(w.sceneMaterial.get());
    const int32_t f = w.frameCount;
    // The title stands alone from frame 51 to 125, then shares the screen with the credit until
    // 199.
    if (f >= 51 && f <= 199) w.font->DrawString("VELMAROND", 9, -350, -120, 8);
    if (f >= 126 && f <= 199) {
        w.font->DrawString("BY", 2, 200, -100, 4);
        w.font->DrawString(creditLine, 13, 80, -150, 4);
    }
    if (w.messageLine.counter > 0) DrawMessageLine(w.messageLine, *w.font);
}
