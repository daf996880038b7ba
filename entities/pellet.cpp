#include "entities/pellet.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/player.h"
#include "core/trig.h"
#include "entities/guide.h"

using platform::PrimitiveType;
using platform::RenderState;

Pellet::Pellet(platform::Device* onDevice, float atX, float atY, float atZ, float atHeading)
    : GameObject(onDevice, atX, atY, atZ, atHeading) {
    homingDistance = 0;
    state = PelletState::Dormant;
    CreateTetrahedronBuffers(device, &vertexBuffer, &indexBuffer);
}

// Called by the frame function once a tick for each pellet in order, after
// that tick's hits, pick-ups and homing targets have been decided.
void Pellet::Update(const Player& player, const Guide& guide) {
    // The nearer the target, the harder the pull towards it.
    const float d = homingDistance;
    if (d > 0) {
        double gain = 0.06;
        if (d < 2)
            gain = 0.18;
        else if (d < 3)
            gain = 0.12;
        else if (d < 4)
            gain = 0.08;
        vx = static_cast<float>(vx + gain * (homingX - x) / d);
        vy = static_cast<float>(vy + gain * (homingY - y) / d);
        vz = static_cast<float>(vz + gain * (homingZ - z) / d);
    }

    Tick();

    if (IsCarried(state)) {
        // Carried pellets circle the player a third of a turn apart.
        const double a = static_cast<int32_t>(state) * 2 * std::numbers::pi / 3 + ticks / 5.0;
        x = static_cast<float>(player.x + Cos(a));
        z = static_cast<float>(player.z + Sin(a));
    } else if (state == PelletState::Fired) {
        const double s = std::sqrt(static_cast<double>(vx * vx + vy * vy + vz * vz));
        if (s > 0.7) {
            const double k = 0.7 / s;
            vx = static_cast<float>(vx * k);
            vy = static_cast<float>(vy * k);
            vz = static_cast<float>(vz * k);
        }
        x += vx;
        y += vy;
        z += vz;
        // A target within six units holds the shot up.
        if (d == 0 || d > 6) vy = static_cast<float>(vy - 0.01);
    } else if (state == PelletState::Returning) {
        // Out of the guide, up ten units, across to the drop point, then down.
        const int32_t e = ticks - returnStart;
        if (e < 20) {
            x = guide.x;
            y = guide.y;
            z = guide.z;
        } else if (e < 40) {
            x = guide.x;
            z = guide.z;
            y = static_cast<float>(guide.y + 0.5 * (e - 20));
        } else if (e < 80) {
            const int32_t g = e - 40;
            x = guide.x + g * (dropX - guide.x) / 40;
            y = guide.y + 10;
            z = guide.z + g * (dropZ - guide.z) / 40;
        } else {
            x = dropX;
            z = dropZ;
            y = guide.y + 10 - (e - 80);
            if (dropY > y) {
                y = dropY;
                state = PelletState::OnGround;
            }
        }
    }

    heading = static_cast<float>(heading + 0.1);
    homingDistance = 0;
    Draw();
}

// Called at the end of Update: a yellow tetrahedron over its black wires,
// half transparent while carried, tumbling while fired.
void Pellet::Draw() {
    device->SetMaterial(solidMaterial.get());
    if (IsCarried(state)) device->SetMaterial(halfMaterial.get());
    device->SetStreamSource(0, vertexBuffer.get(), 0, 12);
    device->SetIndices(indexBuffer.get());
    device->SetRenderState(RenderState::Ambient, 0xFF000000);
    device->SetRenderState(RenderState::FillMode, platform::FILL_WIREFRAME);
    if (state == PelletState::Fired)
        ApplyWorldRolled(x, y, z, heading, heading, 0.2f);
    else
        ApplyWorld(x, y, z, heading, 0.2f);
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 4);
    device->SetRenderState(RenderState::Ambient, 0xFFFFFF00);
    device->SetRenderState(RenderState::FillMode, platform::FILL_SOLID);
    device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 4);
}
