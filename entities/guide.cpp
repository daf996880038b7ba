#include "entities/guide.h"

#include <cmath>
#include <cstring>

#include "core/random.h"
#include "core/trig.h"
#include "data/guide_mesh.h"

using platform::RenderState;

Guide::Guide(platform::Device* onDevice, float atX, float atY, float atZ, float atHeading)
    : GameObject(onDevice, atX, atY, atZ, atHeading) {
    mesh = device->CreateMesh(GUIDE_FACE_COUNT, GUIDE_VERTEX_COUNT);
    void* data = nullptr;
    if (mesh->LockVertexBuffer(&data)) {
        std::memcpy(data, guideVertices, sizeof guideVertices);
        mesh->UnlockVertexBuffer();
    }
    if (mesh->LockIndexBuffer(&data)) {
        std::memcpy(data, guideIndices, sizeof guideIndices);
        mesh->UnlockIndexBuffer();
    }
    uint32_t* attributes = nullptr;
    if (mesh->LockAttributeBuffer(&attributes)) {
        uint32_t face = 0;
        for (uint32_t subset = 0; subset < GUIDE_SUBSET_COUNT; ++subset)
            for (; face < guideSubsetEnds[subset]; ++face) attributes[face] = subset;
        mesh->UnlockAttributeBuffer();
    }
}

// Called by the frame function once a tick in every game phase, with the
// player's position and whether the guide is talking (2), idle (1) or neither.
void Guide::Animate(float playerX, float playerZ, int mode, RandomGenerator& random) {
    if (ticks % 100 == 50 && mode > 0) {
        blinkTarget = 1;
        blinkSource = 0;
        blinkStep = 0;
    }

    // An eyelid closes in six steps, the mouth changes shape in four.
    Vec3 eyelidIncrement[2];
    for (int i = 0; i < 2; ++i) {
        const Vec3& to = guideEyelidKeys[blinkTarget][i];
        const Vec3& from = guideEyelidKeys[blinkSource][i];
        eyelidIncrement[i] = {(to.x - from.x) / 6, (to.y - from.y) / 6, (to.z - from.z) / 6};
    }
    Vec3 mouthIncrement[4];
    for (int i = 0; i < 4; ++i) {
        const Vec3& to = guideMouthKeys[mouthTarget][i];
        const Vec3& from = guideMouthKeys[mouthSource][i];
        mouthIncrement[i] = {static_cast<float>((to.x - from.x) * 0.25),
                             static_cast<float>((to.y - from.y) * 0.25),
                             static_cast<float>((to.z - from.z) * 0.25)};
    }

    void* data = nullptr;
    if (mesh->LockVertexBuffer(&data)) {
        Vec3* v = static_cast<Vec3*>(data);
        for (int i = 0; i < 2; ++i) {
            const Vec3& from = guideEyelidKeys[blinkSource][i];
            const Vec3& inc = eyelidIncrement[i];
            v[guideEyelidVertices[i]] = {from.x + blinkStep * inc.x, from.y + blinkStep * inc.y,
                                         from.z + blinkStep * inc.z};
        }
        for (int i = 0; i < 4; ++i) {
            const Vec3& from = guideMouthKeys[mouthSource][i];
            const Vec3& inc = mouthIncrement[i];
            v[guideMouthVertices[i]] = {from.x + mouthStep * inc.x, from.y + mouthStep * inc.y,
                                        from.z + mouthStep * inc.z};
        }
        mesh->UnlockVertexBuffer();
    }

    if (blinkTarget != blinkSource) ++blinkStep;
    if (mouthTarget != mouthSource) ++mouthStep;

    if (blinkTarget == 1 && blinkStep > 6) {
        blinkTarget = 0;
        blinkSource = 1;
        blinkStep = 0;
    }
    if (blinkTarget == 0 && blinkStep > 6) {
        blinkSource = 0;
        blinkStep = 0;
    }

    // While talking the lips never take the same shape twice in a row; once
    // quiet, every move heads back to rest.
    if (mouthStep > 4 || (mode == 2 && mouthTarget == 0 && mouthSource == 0)) {
        mouthSource = mouthTarget;
        do {
            mouthTarget = random.Next() % 4;
        } while (mouthTarget == mouthSource);
        if (mode != 2) mouthTarget = 0;
        mouthStep = 0;
    }

    // Turn towards the player, except within a small dead zone straight ahead.
    if (mode > 0) {
        const double a = Atan2(static_cast<double>(playerZ - z), static_cast<double>(playerX - x));
        double d = a - heading;
        if (Sin(d) > 0.05 || (Sin(d) > 0 && Cos(d) < 0))
            heading = static_cast<float>(heading + 0.02);
        d = a - heading;
        if (Sin(d) < -0.05 || (Sin(d) < 0 && Cos(d) < 0))
            heading = static_cast<float>(heading - 0.02);
    }

    Tick();
    Draw();
}

// Called at the end of Animate: dark blue skin under grey wires, near-black
// sockets and mouth, solid yellow pupils.
void Guide::Draw() {
    device->SetMaterial(solidMaterial.get());
    ApplyWorldRolled(x, y, z, heading, 0, 0.15f);
    device->SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    device->SetRenderState(RenderState::Ambient, 0xFF000053);
    mesh->DrawSubset(0);
    device->SetRenderState(RenderState::Ambient, 0xFF000021);
    mesh->DrawSubset(1);
    device->SetRenderState(RenderState::Ambient, 0xFFC8C817);
    mesh->DrawSubset(2);
    device->SetRenderState(RenderState::Ambient, 0xFF9B9B9B);
    device->SetRenderState(RenderState::FillMode, platform::FILL_WIREFRAME);
    mesh->DrawSubset(0);
    mesh->DrawSubset(1);
}
