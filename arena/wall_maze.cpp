#include "arena/wall_maze.h"

#include <cmath>

#include "core/random.h"

const WallStep wallSteps[6] = {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};

namespace {
// Walks longer than this are taken as open: the border loop is far longer.
constexpr int32_t MAX_ENCLOSURE_STEPS = 20;

// A closed wall loop back to the start, if the walk from (u, v) finds one
// within the limit: the number of steps it took, else 0.
int32_t StepsBackToStart(const std::vector<int32_t>& directions, int32_t u, int32_t v,
                         int32_t side) {
    int32_t cu = u, cv = v;
    for (int32_t steps = 1; steps <= MAX_ENCLOSURE_STEPS; ++steps) {
        const int32_t code = directions[LatticeIndex(cu, cv, side)];
        if (code >= 0) {
            const int32_t nu = cu + wallSteps[code].du, nv = cv + wallSteps[code].dv;
            // A dead end keeps the walk where it is, and so does an edge of the lattice.
            if (LatticeIndex(nu, nv, side) >= 0) {
                cu = nu;
                cv = nv;
            }
        }
        if (cu == u && cv == v) return steps;
    }
    return 0;
}
}  // namespace

int32_t WallNeighbourIndex(int32_t u, int32_t v, int32_t code, int32_t side) {
    if (code >= 0 && code < 6) {
        const int32_t n = LatticeIndex(u + wallSteps[code].du, v + wallSteps[code].dv, side);
        if (n >= 0) return n;
    }
    return LatticeIndex(u, v, side);
}

// GenerateArena, after the smoothing rings: the first random numbers of the maze.
void ChooseWallDirections(Arena& arena, RandomGenerator& random, int32_t size) {
    const int32_t side = (size - 1) / 4 + 1;
    const int32_t last = side - 1;
    const int32_t third = size / 3;
    arena.wallDirections.assign(static_cast<size_t>(side) * (side + 1) / 2, -1);
    for (int32_t v = 0; v <= last; ++v) {
        for (int32_t u = 0; u <= last - v; ++u) {
            int32_t code;
            if (v == 0 && u < last) {
                code = 0;
            } else if (u + v == last && u > 0) {
                code = 2;
            } else if (u == 0 && v > 0) {
                code = 4;
            } else if (4 * u >= third - 8 && 4 * v >= third - 8 && 4 * (u + v) < third + 50) {
                code = -1;  // the open ground around the guide
            } else {
                code = random.Next() % 6;
            }
            arena.wallDirections[LatticeIndex(u, v, side)] = code;
        }
    }
}

// GenerateArena, right after the wall directions are chosen.
void RemoveSmallEnclosures(Arena& arena, RandomGenerator& random, int32_t size) {
    const int32_t side = (size - 1) / 4 + 1;
    std::vector<int32_t>& directions = arena.wallDirections;
    for (int32_t v = 0; v < side; ++v) {
        for (int32_t u = 0; u < side - v; ++u) {
            const int32_t start = LatticeIndex(u, v, side);
            if (directions[start] == -1) continue;
            // Two walls facing each other close nothing, so a two-step return stays.
            while (StepsBackToStart(directions, u, v, side) > 2)
                directions[start] = random.Next() % 6;
        }
    }
}

// GenerateArena, the last step of the maze, before the buffers are made.
void BuildWallPanels(Arena& arena, int32_t size) {
    const int32_t side = (size - 1) / 4 + 1;
    const float s = std::sqrt(3.0f);
    const std::vector<Vec3>& ground = arena.terrainVertices;
    arena.wallVertices.assign(arena.wallDirections.size(), WallPanel{});
    for (int32_t v = 0; v < side; ++v) {
        for (int32_t u = 0; u < side - v; ++u) {
            const int32_t c = LatticeIndex(u, v, side);
            const int32_t code = arena.wallDirections[c];
            const Vec3& p = ground[LatticeIndex(4 * u, 4 * v, size)];
            int32_t qu = u, qv = v;
            if (code >= 0) {
                qu += wallSteps[code].du;
                qv += wallSteps[code].dv;
            }
            const Vec3& q = ground[LatticeIndex(4 * qu, 4 * qv, size)];
            // A point without a wall collapses to one point below the ground.
            const float rise = code >= 0 ? 3.0f : 0.0f;
            WallPanel& panel = arena.wallVertices[c];
            panel.v[0].x = 4.0f * (static_cast<float>(u) + static_cast<float>(v) / 2.0f);
            panel.v[0].y = p.y - 1.0f;
            panel.v[0].z = static_cast<float>(4 * v) * s / 2.0f;
            panel.v[1] = panel.v[0];
            panel.v[1].y = panel.v[0].y + rise;
            panel.v[2] = {q.x, q.y - 1.0f, q.z};
            panel.v[3] = panel.v[2];
            panel.v[3].y = panel.v[2].y + rise;
            panel.v[4] = panel.v[1];
        }
    }
}
