#include "render/game_object.h"

#include <cmath>
#include <cstring>

#include "core/trig.h"

using platform::Matrix;

namespace {
std::unique_ptr<platform::Material> WhiteMaterial(float alpha) {
    auto m = std::make_unique<platform::Material>();
    *m = platform::Material{};
    m->diffuse = {1.0f, 1.0f, 1.0f, alpha};
    m->ambient = {1.0f, 1.0f, 1.0f, alpha};
    return m;
}
}  // namespace

GameObject::GameObject(platform::Device* onDevice, float atX, float atY, float atZ, float atHeading)
    : ticks(0),
      x(atX),
      y(atY),
      z(atZ),
      heading(atHeading),
      device(onDevice),
      solidMaterial(WhiteMaterial(1.0f)),
      halfMaterial(WhiteMaterial(0.5f)) {}

void GameObject::SetPosition(float nx, float ny, float nz, float nheading) {
    x = nx;
    y = ny;
    z = nz;
    heading = nheading;
}

Matrix ScaledTurn(float heading, float scale) {
    const Matrix s = platform::MatrixScaling(scale, scale, scale);
    const Matrix r = platform::MatrixRotationY(-heading);
    return platform::MatrixMultiply(s, r);
}

Matrix Placed(const Matrix& scaledTurn, float x, float y, float z) {
    // The translation comes last, so the scale and the turn act about the object's own origin and
    // leave its position alone.
    return platform::MatrixMultiply(scaledTurn, platform::MatrixTranslation(x, y, z));
}

Matrix WorldMatrix(float x, float y, float z, float heading, float scale) {
    // Multiplies in the same grouping as a caller that keeps the scaled turn, (scale x turn) x
    // translation, so both ways round alike.
    return Placed(ScaledTurn(heading, scale), x, y, z);
}

void GameObject::ApplyWorld(float px, float py, float pz, float h, float scale) const {
    device->SetTransform(platform::TransformState::World, WorldMatrix(px, py, pz, h, scale));
}

void GameObject::ApplyWorldRolled(float px, float py, float pz, float h, float roll,
                                  float scale) const {
    const Matrix s = platform::MatrixScaling(scale, scale, scale);
    // The roll is applied before the heading, so it turns about the object's own z axis, whichever
    // way the object faces.
    const Matrix zr = platform::MatrixRotationZ(roll);
    const Matrix r = platform::MatrixRotationY(-h);
    const Matrix t = platform::MatrixTranslation(px, py, pz);
    const Matrix m =
        platform::MatrixMultiply(platform::MatrixMultiply(platform::MatrixMultiply(s, zr), r), t);
    device->SetTransform(platform::TransformState::World, m);
}

void SetWorldTransform(platform::Device& device, float x, float y, float z, float heading,
                       float scale) {
    device.SetTransform(platform::TransformState::World, WorldMatrix(x, y, z, heading, scale));
}

// The first triangle is the base; the other three each join one base edge to vertex 3, the apex.
const uint16_t tetrahedronIndices[12] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};

std::array<Vec3, 4> TetrahedronVertices() {
    const float a0 = 5.7595868f, a1 = 1.5707964f, a2 = 3.6651917f;
    return {Vec3{Cos(a0), 0.0f, Sin(a0)}, Vec3{0.0f, 0.0f, Sin(a1)}, Vec3{Cos(a2), 0.0f, Sin(a2)},
            Vec3{0.0f, 2.0f, 0.0f}};
}

void CreateTetrahedronBuffers(platform::Device* device,
                              std::unique_ptr<platform::VertexBuffer>* vertexBuffer,
                              std::unique_ptr<platform::IndexBuffer>* indexBuffer) {
    const std::array<Vec3, 4> vertices = TetrahedronVertices();
    *vertexBuffer = device->CreateVertexBuffer(sizeof vertices, platform::FVF_XYZ);
    *indexBuffer = device->CreateIndexBuffer(sizeof tetrahedronIndices);
    void* data = nullptr;
    // A failed lock skips only its own copy; the index buffer is still tried.
    if ((*vertexBuffer)->Lock(0, sizeof vertices, &data)) {
        std::memcpy(data, vertices.data(), sizeof vertices);
        (*vertexBuffer)->Unlock();
    }
    if ((*indexBuffer)->Lock(0, sizeof tetrahedronIndices, &data)) {
        std::memcpy(data, tetrahedronIndices, sizeof tetrahedronIndices);
        (*indexBuffer)->Unlock();
    }
}
