#include "render/camera.h"

#include <cmath>

#include "flow/world.h"

using namespace platform;

void ApplyCamera() {
    World& w = TheWorld();
    const Player& p = *w.player;
    const Vec3 eye{p.x, p.y, p.z};
    const Vec3 d{std::cos(p.yaw) * std::cos(p.pitch), std::sin(p.pitch),
                 std::sin(p.yaw) * std::cos(p.pitch)};
    const Vec3 target{eye.x + d.x, eye.y + d.y, eye.z + d.z};
    w.device->SetTransform(TransformState::View, MatrixLookAtLH(eye, target, Vec3{0, 1, 0}));
    w.device->SetTransform(TransformState::Projection,
                           MatrixPerspectiveFovLH(1.5707964f, 1.0f, 0.1f, 5000.0f));
}
