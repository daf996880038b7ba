#include "arena/random_placement.h"

#include <cmath>

#include "arena/arena.h"
#include "arena/random.h"
#include "flow/world.h"

namespace {

struct Spot {
    float x, z;
};

// A point in the middle of a coarse cell, one fine step or more from every
// border line and never on a wall. Half the candidates fall outside the
// triangle and are drawn again.
Spot RandomSpot() {
    const int32_t n = (arenaSize - 1) / 4;
    const float s = std::sqrt(3.0f);
    for (;;) {
        const int32_t a = Rand() % n;
        const int32_t b = Rand() % n;
        const float x = static_cast<float>(4 * a + 2);
        const float z = static_cast<float>(4 * b + 2) * s * 0.5f;
        if (TerrainHeight(x, z) != OUTSIDE_ARENA) return {x, z};
    }
}

}  // namespace

// The frame function on frame 1 and when a shot pterodactyl comes back.
void PlaceAtRandomSpot(GameObject& object) {
    const Spot spot = RandomSpot();
    object.x = spot.x;
    object.z = spot.z;
}

// Whenever a pterodactyl has come within reach of its target, and after it is placed.
void PickWanderTarget(Pterodactyl& pterodactyl) {
    const Spot spot = RandomSpot();
    pterodactyl.targetX = spot.x;
    pterodactyl.targetZ = spot.z;
}

// When play begins, and whenever a fired pellet is spent: it flies back out of
// the guide and lands one unit above the ground at the new spot.
void RespawnPellet(Pellet& pellet) {
    pellet.state = -2;
    const Spot spot = RandomSpot();
    pellet.dropX = spot.x;
    pellet.dropY = TerrainHeight(spot.x, spot.z) + 1;
    pellet.returnStart = pellet.ticks;
    pellet.dropZ = spot.z;
}

// When a pellet strikes a pterodactyl: every shard flies from where it was hit.
void BurstDebrisAt(const GameObject& object) {
    const float x = object.x, y = object.y, z = object.z;
    for (Debris& shard : TheWorld().debris) shard.Burst(x, y, z);
}
