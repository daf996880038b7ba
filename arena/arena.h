// The generated arena: the fine lattice of terrain points, the wall maze on
// the coarse lattice, and the four buffers the frame draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/random.h"
#include "core/vec3.h"
#include "platform/draw/graphics.h"
#include "render/game_object.h"

constexpr int32_t arenaSize = 129;
constexpr int32_t wallLatticeSize = (arenaSize - 1) / 4 + 1;  // 33
constexpr float OUTSIDE_ARENA = 777.0f;

// Five vertices per coarse point: the wall quad for its direction.
struct WallPanel {
    Vec3 v[5];
};

struct Arena {
    std::vector<Vec3> terrainVertices;    // 8385, row after row
    std::vector<int32_t> wallDirections;  // 561, -1 = no wall, else 0..5
    std::vector<WallPanel> wallVertices;  // 561
    std::unique_ptr<platform::VertexBuffer> terrainVertexBuffer;
    std::unique_ptr<platform::IndexBuffer> terrainIndexBuffer;
    std::unique_ptr<platform::VertexBuffer> wallVertexBuffer;
    std::unique_ptr<platform::VertexBuffer> skyVertexBuffer;
    float plateauHeight = 0;  // the mean the plateau was set to
};

// The three corners of the sky triangle.
std::array<Vec3, 3> SkyTriangle();

// Builds the whole arena of `size` points a side and its four buffers on
// `device`, seeding the generator with `seed` first.
void GenerateArena(Arena& arena, RandomGenerator& random, platform::Device& device, uint32_t seed,
                   int32_t size);

int32_t LatticeIndex(int32_t j, int32_t m, int32_t side);
int32_t HalfStepIndex(int32_t k, int32_t m, int32_t side);
// Ground height at (x, z), or OUTSIDE_ARENA when not strictly inside.
float TerrainHeight(const Arena& arena, float x, float z);
float ObjectDistance(const GameObject& a, const GameObject& b);
