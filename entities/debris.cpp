#include "entities/debris.h"

#include <cstring>

#include "core/random.h"

using platform::PrimitiveType;
using platform::RenderState;

Debris::Debris(platform::Device* onDevice, float pieceScale)
    : GameObject(onDevice, 0, 0, 0, 0), scale(pieceScale) {
    active = false;
    CreateTetrahedronBuffers(device, &vertexBuffer, &indexBuffer);
}

// Called for every fragment, in order, when a pterodactyl is shot: it starts
// again from the point, bigger fragments slower.
void Debris::Burst(float px, float py, float pz, RandomGenerator& random) {
    SetPosition(px, py, pz, 0);
    const int first = random.Next();
    const int second = random.Next();
    const int third = random.Next();
    vx = static_cast<float>((first % 10 - 5) / 10.0 / (5 * scale));
    vy = static_cast<float>((second % 10 - 5) / 20.0 / (5 * scale));
    vz = static_cast<float>((third % 10 - 5) / 10.0 / (5 * scale));
    active = true;
}

// Called by the frame function once a tick for each fragment, in every phase.
void Debris::Update() {
    Tick();
    if (!active) return;
    x += vx;
    y += vy;
    z += vz;
    vy = static_cast<float>(vy - 0.01);
    heading = static_cast<float>(heading + 0.2);
    // Far below the world it stops, after being drawn this one last time.
    if (y < -100) active = false;
    Draw();
}

// A light grey tetrahedron with dark red edges drawn over it, tumbling.
void Debris::Draw() {
    device->SetMaterial(solidMaterial.get());
    device->SetStreamSource(0, vertexBuffer.get(), 0, 12);
    device->SetIndices(indexBuffer.get());
    ApplyWorldRolled(x, y, z, heading, heading, scale);
    device->SetRenderState(RenderState::Ambient, 0xFFB4B4B4);
    device->SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 4);
    device->SetRenderState(RenderState::Ambient, 0xFF530000);
    device->SetRenderState(RenderState::FillMode, platform::FILL_WIREFRAME);
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 4);
}
