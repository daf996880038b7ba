#include "render/camera.h"

#include <cmath>

#include "core/trig.h"

using namespace platform;

void ApplyCamera(Device& device, const Player& p) {
    const Vec3 eye{p.x, p.y, p.z};
    const Vec3 d{Cos(p.yaw) * Cos(p.pitch), Sin(p.pitch), Sin(p.yaw) * Cos(p.pitch)};
    const Vec3 target{eye.x + d.x, eye.y + d.y, eye.z + d.z};
    device.SetTransform(TransformState::View, MatrixLookAtLH(eye, target, Vec3{0, 1, 0}));
    device.SetTransform(TransformState::Projection,
                        MatrixPerspectiveFovLH(1.5707964f, 1.0f, 0.1f, 5000.0f));
}
