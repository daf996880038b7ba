// The arena, built once at start-up: the lattice and its triangles, hills by
// midpoint displacement, the plateau for the guide, the wall maze, and the
// buffers the frame draws.
#include <cmath>
#include <cstring>

#include "arena/arena.h"
#include "arena/wall_maze.h"
#include "core/random.h"
#include "core/trig.h"

std::array<Vec3, 3> SkyTriangle() {
    const float a0 = 5.7595868f, a1 = 1.5707964f, a2 = 3.6651917f;  // 330, 90, 210 degrees
    return {Vec3{Cos(a0), 0.0f, Sin(a0)}, Vec3{0.0f, 0.0f, Sin(a1)}, Vec3{Cos(a2), 0.0f, Sin(a2)}};
}

namespace {

float& Height(std::vector<Vec3>& v, int32_t j, int32_t m, int32_t size) {
    return v[LatticeIndex(j, m, size)].y;
}

void PlacePoints(std::vector<Vec3>& v, int32_t size) {
    const float s = std::sqrt(3.0f);
    for (int32_t m = 0; m < size; ++m) {
        for (int32_t j = 0; j < size - m; ++j) {
            Vec3& p = v[LatticeIndex(j, m, size)];
            p.x = static_cast<float>(j + 0.5 * m);
            p.z = static_cast<float>(static_cast<double>(s) * m * 0.5);
            p.y = 0;
        }
    }
}

// Two triangles per cell, both clockwise seen from above; row m has one
// upward triangle more than downward ones.
std::vector<uint16_t> BuildTriangles(int32_t size) {
    std::vector<uint16_t> list;
    list.reserve(static_cast<size_t>(size - 1) * (size - 1) * 3);
    for (int32_t m = 0; m <= size - 2; ++m) {
        for (int32_t k = 0; k < 2 * size - 3 - 2 * m; ++k) {
            const int32_t here = HalfStepIndex(k, m, size);       // (k div 2, m)
            const int32_t above = HalfStepIndex(k, m + 1, size);  // (k div 2, m + 1)
            if (k % 2 == 0) {
                list.push_back(static_cast<uint16_t>(here));
                list.push_back(static_cast<uint16_t>(above));
                list.push_back(static_cast<uint16_t>(here + 1));
            } else {
                list.push_back(static_cast<uint16_t>(here + 1));
                list.push_back(static_cast<uint16_t>(above));
                list.push_back(static_cast<uint16_t>(above + 1));
            }
        }
    }
    return list;
}

// One midpoint: the mean of the edge's ends plus a random rise that can only
// be positive once the step is below 8.
void Displace(std::vector<Vec3>& v, RandomGenerator& random, int32_t size, int32_t w, int32_t j,
              int32_t m, int32_t j1, int32_t m1, int32_t j2, int32_t m2) {
    const double ends =
        (static_cast<double>(Height(v, j1, m1, size)) + Height(v, j2, m2, size)) / 2;
    const double rise = static_cast<double>(random.Next()) / 32767 * w * 0.25;
    Height(v, j, m, size) = static_cast<float>(ends + rise - w / 8);
}

void DisplaceMidpoints(std::vector<Vec3>& v, RandomGenerator& random, int32_t size) {
    for (int32_t w = size - 1; w > 1; w /= 2) {
        const int32_t h = w / 2;
        for (int32_t m = 0; m <= size - 1; m += w) {
            for (int32_t j = h; j + m <= size - 1; j += w) {
                Displace(v, random, size, w, j, m, j - h, m, j + h, m);
            }
        }
        for (int32_t m = h; m <= size - 1; m += w) {
            for (int32_t j = 0; j + m <= size - 1; j += w) {
                Displace(v, random, size, w, j, m, j, m - h, j, m + h);
            }
        }
        for (int32_t m = h; m <= size - 1; m += w) {
            for (int32_t j = h; j + m <= size - 1; j += w) {
                Displace(v, random, size, w, j, m, j + h, m - h, j - h, m + h);
            }
        }
    }
}

// The flat ground the guide stands on: 18 points a side around the centre.
float FlattenPlateau(std::vector<Vec3>& v, int32_t size) {
    const int32_t c0 = size / 3 - 6;
    float sum = 0;
    for (int32_t q = 0; q <= 17; ++q) {
        for (int32_t p = 0; p <= 17 - q; ++p) sum += Height(v, c0 + p, c0 + q, size);
    }
    const float mean = sum / 171;
    for (int32_t q = 0; q <= 17; ++q) {
        for (int32_t p = 0; p <= 17 - q; ++p) Height(v, c0 + p, c0 + q, size) = mean;
    }
    return mean;
}

// Four rings around the plateau, each point pulled towards the plateau's
// height by its neighbours as they stand when it is reached.
void SmoothRings(std::vector<Vec3>& v, int32_t size, float mean) {
    const int32_t c0 = size / 3 - 6;
    for (int32_t k = 1; k <= 4; ++k) {
        const int32_t n = 2 * k + 21;
        for (int32_t s = 0; s < 3; ++s) {
            for (int32_t i = 0; i < n; ++i) {
                int32_t j, m;
                if (s == 0) {
                    j = c0 - k + i;
                    m = c0 - k;
                } else if (s == 1) {
                    j = c0 + 17 + 2 * k - i;
                    m = c0 - k + i;
                } else {
                    j = c0 - k;
                    m = c0 + 20 + k - i;
                }
                const double around = static_cast<double>(Height(v, j, m + 1, size)) +
                                      Height(v, j + 1, m, size) + Height(v, j - 1, m + 1, size) +
                                      Height(v, j - 1, m, size) + Height(v, j, m - 1, size) +
                                      Height(v, j + 1, m - 1, size);
                Height(v, j, m, size) = static_cast<float>((around + mean) / 7);
            }
        }
    }
}

void Fill(platform::Buffer* buffer, const void* source, uint32_t length) {
    if (buffer == nullptr) return;
    void* data = nullptr;
    if (!buffer->Lock(0, length, &data)) return;
    std::memcpy(data, source, length);
    buffer->Unlock();
}

}  // namespace

// SetupWorld calls this once, after the device exists and before any entity.
void GenerateArena(Arena& arena, RandomGenerator& random, platform::Device& device, uint32_t seed,
                   int32_t size) {
    random.Seed(seed);

    arena.terrainVertices.assign(static_cast<size_t>(size) * (size + 1) / 2, Vec3{});
    std::vector<Vec3>& v = arena.terrainVertices;

    PlacePoints(v, size);
    const std::vector<uint16_t> triangles = BuildTriangles(size);

    // Three draws go unused before the corners are pinned to the ground.
    random.Next();
    random.Next();
    random.Next();
    Height(v, 0, 0, size) = 0;
    Height(v, size - 1, 0, size) = 0;
    Height(v, 0, size - 1, size) = 0;

    DisplaceMidpoints(v, random, size);
    arena.plateauHeight = FlattenPlateau(v, size);
    SmoothRings(v, size, arena.plateauHeight);

    ChooseWallDirections(arena, random, size);
    RemoveSmallEnclosures(arena, random, size);
    BuildWallPanels(arena, size);

    const uint32_t vertexBytes = static_cast<uint32_t>(v.size() * sizeof(Vec3));
    const uint32_t indexBytes = static_cast<uint32_t>(triangles.size() * sizeof(uint16_t));
    const uint32_t wallBytes = static_cast<uint32_t>(arena.wallVertices.size() * sizeof(WallPanel));
    const std::array<Vec3, 3> sky = SkyTriangle();
    const uint32_t skyBytes = static_cast<uint32_t>(sizeof sky);
    arena.terrainVertexBuffer = device.CreateVertexBuffer(vertexBytes, platform::FVF_XYZ);
    arena.terrainIndexBuffer = device.CreateIndexBuffer(indexBytes);
    arena.wallVertexBuffer = device.CreateVertexBuffer(wallBytes, platform::FVF_XYZ);
    arena.skyVertexBuffer = device.CreateVertexBuffer(skyBytes, platform::FVF_XYZ);
    Fill(arena.terrainVertexBuffer.get(), v.data(), vertexBytes);
    Fill(arena.terrainIndexBuffer.get(), triangles.data(), indexBytes);
    Fill(arena.wallVertexBuffer.get(), arena.wallVertices.data(), wallBytes);
    Fill(arena.skyVertexBuffer.get(), sky.data(), skyBytes);
}
