#include "arena/random_placement.h"

#include <cmath>

#include "entities/debris.h"
#include "entities/pellet.h"
#include "entities/pterodactyl.h"

namespace {

struct Spot {
    float x, z;
};

// A point in the middle of a coarse cell, one fine step or more from every
// border line and never on a wall. Half the candidates fall outside the
// triangle and are drawn again.
Spot RandomSpot(const Arena& arena, RandomGenerator& random) {
    const int32_t n = (arenaSize - 1) / 4;
    const float s = std::sqrt(3.0f);
    for (;;) {
        const int32_t a = random.Next() % n;
        const int32_t b = random.Next() % n;
        const float x = static_cast<float>(4 * a + 2);
        const float z = static_cast<float>(4 * b + 2) * s * 0.5f;
        if (TerrainHeight(arena, x, z) != OUTSIDE_ARENA) return {x, z};
    }
}

}  // namespace

// The frame function on frame 1 and when a shot pterodactyl comes back.
void PlaceAtRandomSpot(GameObject& object, const Arena& arena, RandomGenerator& random) {
    const Spot spot = RandomSpot(arena, random);
    object.x = spot.x;
    object.z = spot.z;
}

// Whenever a pterodactyl has come within reach of its target, and after it is placed.
void PickWanderTarget(Pterodactyl& pterodactyl, const Arena& arena, RandomGenerator& random) {
    const Spot spot = RandomSpot(arena, random);
    pterodactyl.targetX = spot.x;
    pterodactyl.targetZ = spot.z;
}

// When play begins, and whenever a fired pellet is spent: it flies back out of
// the guide and lands one unit above the ground at the new spot.
void RespawnPellet(Pellet& pellet, const Arena& arena, RandomGenerator& random) {
    pellet.state = PelletState::Returning;
    const Spot spot = RandomSpot(arena, random);
    pellet.dropX = spot.x;
    pellet.dropY = TerrainHeight(arena, spot.x, spot.z) + 1;
    pellet.returnStart = pellet.ticks;
    pellet.dropZ = spot.z;
}

// When a pellet strikes a pterodactyl: every shard flies from where it was hit.
void BurstDebrisAt(const GameObject& object, std::vector<Debris>& debris, RandomGenerator& random) {
    const float x = object.x, y = object.y, z = object.z;
    for (Debris& shard : debris) shard.Burst(x, y, z, random);
}
