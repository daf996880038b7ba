#include "entities/pterodactyl.h"

#include <cmath>
#include <cstring>

#include "core/random.h"
#include "core/trig.h"
#include "data/pterodactyl_mesh.h"

using platform::RenderState;

Pterodactyl::Pterodactyl(platform::Device* onDevice, float atX, float atY, float atZ,
                         float atHeading)
    : GameObject(onDevice, atX, atY, atZ, atHeading) {
    nextKey = 0;
    currentKey = 0;
    flapStep = 0;
    alive = true;
    mesh = device->CreateMesh(PTERODACTYL_FACE_COUNT, PTERODACTYL_VERTEX_COUNT);
    void* data = nullptr;
    if (mesh->LockVertexBuffer(&data)) {
        std::memcpy(data, pterodactylVertices, sizeof pterodactylVertices);
        mesh->UnlockVertexBuffer();
    }
    if (mesh->LockIndexBuffer(&data)) {
        std::memcpy(data, pterodactylIndices, sizeof pterodactylIndices);
        mesh->UnlockIndexBuffer();
    }
    // Every face stays in subset 0.
    uint32_t* attributes = nullptr;
    if (mesh->LockAttributeBuffer(&attributes)) mesh->UnlockAttributeBuffer();
}

// Called by the frame function once a tick for each of the four, alive or
// not: flap, steer towards the target, fly on, draw.
void Pterodactyl::Update(RandomGenerator& random) {
    // A shot one hangs frozen and unseen until it is revived.
    if (!alive) return;

    if (currentKey == 0 && nextKey == 0 && random.Next() % 30 == 0) {
        flapStep = 0;
        currentKey = 0;
        nextKey = 1;
    }

    // Each pterodactyl has its own mesh, so the wings are rewritten in place
    // every tick, the rest pose included.
    void* data = nullptr;
    if (mesh->LockVertexBuffer(&data)) {
        Vec3* wing = static_cast<Vec3*>(data) + PTERODACTYL_FIRST_WING_VERTEX;
        for (uint32_t i = 0; i < PTERODACTYL_WING_VERTICES; ++i) {
            const Vec3& from = pterodactylWingPoses[currentKey][i];
            const Vec3& to = pterodactylWingPoses[nextKey][i];
            wing[i] = {from.x + flapStep * (to.x - from.x) / 5,
                       from.y + flapStep * (to.y - from.y) / 5,
                       from.z + flapStep * (to.z - from.z) / 5};
        }
        mesh->UnlockVertexBuffer();
    }

    // Five moves of six ticks each: rest, up, rest, down, half down, rest.
    if (nextKey != currentKey) ++flapStep;
    if (nextKey > 0 && flapStep > 5) {
        currentKey = nextKey;
        ++nextKey;
        if (nextKey > 4) nextKey = 0;
        flapStep = 0;
    }
    if (nextKey == 0 && flapStep > 5) {
        currentKey = 0;
        flapStep = 0;
    }

    // Straight on while the target is nearly ahead; otherwise turn towards it,
    // the way the sine says even when it is almost behind.
    const double bearing =
        Atan2(static_cast<double>(targetZ - z), static_cast<double>(targetX - x));
    const double d1 = bearing - heading;
    const double s1 = Sin(d1);
    if (s1 > 0.06 || (s1 > 0 && s1 <= 0.06 && Cos(d1) < 0))
        heading = static_cast<float>(heading + 0.04);
    const double d2 = bearing - heading;
    const double s2 = Sin(d2);
    if (s2 < -0.06 || (s2 >= -0.06 && s2 < 0 && Cos(d2) < 0))
        heading = static_cast<float>(heading - 0.04);

    x = static_cast<float>(x + 0.2 * Cos(static_cast<double>(heading)));
    z = static_cast<float>(z + 0.2 * Sin(static_cast<double>(heading)));

    Tick();
    Draw();
}

// Called at the end of Update: dark red wires, then the light grey body.
void Pterodactyl::Draw() {
    device->SetMaterial(solidMaterial.get());
    ApplyWorld(x, y, z, heading, 0.2f);
    device->SetRenderState(RenderState::CullMode, platform::CULL_NONE);
    device->SetRenderState(RenderState::Ambient, 0xFF530000);
    device->SetRenderState(RenderState::FillMode, platform::FILL_WIREFRAME);
    mesh->DrawSubset(0);
    device->SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    device->SetRenderState(RenderState::Ambient, 0xFFB4B4B4);
    mesh->DrawSubset(0);
    device->SetRenderState(RenderState::CullMode, platform::CULL_CCW);
}
