// Addressing the triangular lattice and standing things on the terrain.
#include <cmath>

#include "arena/arena.h"

namespace {
int32_t RowStart(int32_t m, int32_t side) {
    return m * (2 * side - m + 1) / 2;
}
}  // namespace

int32_t LatticeIndex(int32_t j, int32_t m, int32_t side) {
    if (j < 0 || m < 0 || j + m > side - 1) return -1;
    return j + RowStart(m, side);
}

int32_t HalfStepIndex(int32_t k, int32_t m, int32_t side) {
    return RowStart(m, side) + k / 2;
}

// The plane through the ground triangle under (x, z); the intermediate
// products are kept wide and each coefficient is rounded to a float, so the
// height of a point is the same wherever it is asked for.
float TerrainHeight(const Arena& arena, float x, float z) {
    const std::vector<Vec3>& v = arena.terrainVertices;
    // Before the arena exists there is no ground anywhere.
    if (v.size() != static_cast<size_t>(arenaSize) * (arenaSize + 1) / 2) return OUTSIDE_ARENA;

    const float r = z / (std::sqrt(3.0f) * 0.5f);
    const float j = x - r * 0.5f;
    // Written as negations so that a NaN counts as outside.
    if (!(j > 0)) return OUTSIDE_ARENA;
    if (!(r > 0)) return OUTSIDE_ARENA;
    if (!(j + r < arenaSize - 1)) return OUTSIDE_ARENA;

    const int32_t cj = static_cast<int32_t>(std::floor(j));
    const int32_t cr = static_cast<int32_t>(std::floor(r));
    const float fj = j - static_cast<float>(cj);
    const float fr = r - static_cast<float>(cr);

    int32_t i1, i2, i3;
    if (fj + fr >= 1) {
        i1 = LatticeIndex(cj + 1, cr + 1, arenaSize);
        i2 = LatticeIndex(cj, cr + 1, arenaSize);
        i3 = LatticeIndex(cj + 1, cr, arenaSize);
    } else {
        i1 = LatticeIndex(cj, cr, arenaSize);
        i2 = LatticeIndex(cj, cr + 1, arenaSize);
        i3 = LatticeIndex(cj + 1, cr, arenaSize);
    }
    // The strict test above already keeps every corner on the lattice; this
    // only guards the array against a rounding nobody has found.
    if (i1 < 0 || i2 < 0 || i3 < 0) return OUTSIDE_ARENA;

    const double x1 = v[i1].x, y1 = v[i1].y, z1 = v[i1].z;
    const double x2 = v[i2].x, y2 = v[i2].y, z2 = v[i2].z;
    const double x3 = v[i3].x, y3 = v[i3].y, z3 = v[i3].z;
    const float a = static_cast<float>(y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2));
    const float b = static_cast<float>(z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2));
    const float cz = static_cast<float>(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    const float d = static_cast<float>(
        -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1)));
    const double ad = a, czd = cz, dd = d, bd = b;
    return static_cast<float>((-ad * x - czd * z - dd) / bd);
}

float ObjectDistance(const GameObject& a, const GameObject& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    const float squares = static_cast<float>(dx * dx + dy * dy + dz * dz);
    return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}
