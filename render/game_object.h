// The base of every drawn entity: position, heading, a tick counter, the
// shared device and two white materials of its own (opaque and half).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/vec3.h"
#include "platform/draw/graphics.h"

class GameObject {
  public:
    GameObject(platform::Device* device, float x, float y, float z, float heading);
    GameObject(GameObject&&) = default;
    GameObject& operator=(GameObject&&) = default;

    // Overwrites position and heading; ticks stay.
    void SetPosition(float x, float y, float z, float heading);
    void Tick() { ++ticks; }
    // World = Scaling x RotationY(-heading) x Translation.
    void ApplyWorld(float x, float y, float z, float heading, float scale) const;
    // World = Scaling x RotationZ(roll) x RotationY(-heading) x Translation.
    void ApplyWorldRolled(float x, float y, float z, float heading, float roll, float scale) const;

    int32_t ticks;
    float x, y, z;
    float heading;
    platform::Device* device;
    std::unique_ptr<platform::Material> solidMaterial;
    std::unique_ptr<platform::Material> halfMaterial;
};

// The world transform for drawings that belong to no object.
void SetWorldTransform(platform::Device& device, float x, float y, float z, float heading,
                       float scale);
platform::Matrix WorldMatrix(float x, float y, float z, float heading, float scale);
// WorldMatrix in two steps, for many drawings that share a heading and a
// scale: the scaled turn once, then each one placed, the same to the bit.
platform::Matrix ScaledTurn(float heading, float scale);
platform::Matrix Placed(const platform::Matrix& scaledTurn, float x, float y, float z);

// The unit tetrahedron shared by the pyramid, the pellets and the debris:
// a base of circumradius 1 in y = 0 and the apex 2 above its centre.
std::array<Vec3, 4> TetrahedronVertices();
extern const uint16_t tetrahedronIndices[12];
// A vertex and an index buffer of one's own holding the tetrahedron, each
// locked whole once and filled (the pyramid, each pellet, each debris shard).
void CreateTetrahedronBuffers(platform::Device* device,
                              std::unique_ptr<platform::VertexBuffer>* vertexBuffer,
                              std::unique_ptr<platform::IndexBuffer>* indexBuffer);
