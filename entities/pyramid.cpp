#include "entities/pyramid.h"

#include <cmath>
#include <cstring>

#include "core/trig.h"

using platform::PrimitiveType;
using platform::RenderState;

Pyramid::Pyramid(platform::Device* onDevice, float atX, float atY, float atZ, float atHeading)
    : GameObject(onDevice, atX, atY, atZ, atHeading) {
    CreateTetrahedronBuffers(device, &vertexBuffer, &indexBuffer);
}

// Called by the frame function once a tick, only after the barriers are gone.
void Pyramid::Update() {
    Tick();
    Draw();
}

// Four yellow rings climb the faces every 64 ticks; the half-transparent body
// pulses between red and yellow.
void Pyramid::Draw() {
    device->SetRenderState(RenderState::CullMode, platform::CULL_NONE);
    device->SetMaterial(solidMaterial.get());
    device->SetStreamSource(0, vertexBuffer.get(), 0, 12);
    device->SetIndices(indexBuffer.get());
    device->SetRenderState(RenderState::Ambient, 0xFFFFFF00);
    device->SetRenderState(RenderState::FillMode, platform::FILL_WIREFRAME);
    for (int32_t k = 0; k < 64; k += 16) {
        const float t = static_cast<float>((ticks + k) % 64);
        ApplyWorld(x, static_cast<float>(y - 0.01 + 0.25 * t), z, 0,
                   static_cast<float>(8 - 0.125 * t));
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    }
    device->SetMaterial(halfMaterial.get());
    ApplyWorld(x, static_cast<float>(y - 0.01), z, 0, 8);
    const uint32_t g = static_cast<uint32_t>(static_cast<int32_t>(Sin(ticks / 10.0) * 127 + 127));
    device->SetRenderState(RenderState::Ambient, 0xFFFF0000u + g * 256);
    device->SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 4);
    device->SetRenderState(RenderState::CullMode, platform::CULL_CCW);
}
