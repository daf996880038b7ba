#include "entities/barrier.h"

#include <cmath>
#include <cstring>

#include "core/trig.h"
#include "data/barrier_panel.h"
#include "entities/guide.h"
#include "entities/pterodactyl.h"

using platform::PrimitiveType;
using platform::RenderState;

Barrier::Barrier(platform::Device* onDevice, float atX, float atY, float atZ, float atHeading)
    : GameObject(onDevice, atX, atY, atZ, atHeading) {
    raised = true;
    carried = false;
    riseOffset = 0;
    vertexBuffer = device->CreateVertexBuffer(sizeof barrierPanelVertices, platform::FVF_XYZ);
    void* data = nullptr;
    if (vertexBuffer->Lock(0, sizeof barrierPanelVertices, &data)) {
        std::memcpy(data, barrierPanelVertices, sizeof barrierPanelVertices);
        vertexBuffer->Unlock();
    }
}

// Called by the frame function once a tick for each of the four barriers, in
// every phase: a quarter turn apart, three units out, facing the guide.
void Barrier::Orbit(const Guide& guide) {
    Tick();
    heading = static_cast<float>(heading + 0.15);
    x = static_cast<float>(guide.x + 3 * Cos(static_cast<double>(heading)));
    y = guide.y + riseOffset;
    z = static_cast<float>(guide.z + 3 * Sin(static_cast<double>(heading)));
    // Blown far enough into the sky, it is no longer drawn.
    if (riseOffset < 1000) Draw();
}

// Called by the frame function once a tick for the carried piece while a
// pterodactyl is sent to rebuild: it spins two units below the carrier.
void Barrier::Carry(const Pterodactyl& pterodactyl) {
    Tick();
    heading = static_cast<float>(heading + 0.15);
    x = pterodactyl.x;
    y = pterodactyl.y - 2;
    z = pterodactyl.z;
    if (raised) Draw();
}

// A standing panel is translucent green with a white outline; the larger
// outline around it stays even when the panel is down.
void Barrier::Draw() {
    device->SetStreamSource(0, vertexBuffer.get(), 0, 12);
    ApplyWorld(x, y, z, heading, 0.6f);
    device->SetRenderState(RenderState::CullMode, platform::CULL_NONE);
    device->SetMaterial(halfMaterial.get());
    device->SetRenderState(RenderState::Ambient, 0xFF00FF00);
    device->SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    if (raised) device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    device->SetMaterial(solidMaterial.get());
    device->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
    if (raised) device->DrawPrimitive(PrimitiveType::LineStrip, BARRIER_OUTLINE_START, 4);
    ApplyWorld(x, y, z, heading, 0.9f);
    if (!carried) device->DrawPrimitive(PrimitiveType::LineStrip, BARRIER_OUTLINE_START, 4);
    device->SetRenderState(RenderState::CullMode, platform::CULL_CCW);
}
