// World setup: the scene material, the arena and every game object, made once.
#pragma once

#include "flow/world.h"

// Called once after the devices exist and before the first frame. `seed`
// seeds the generator when the arena is made: the calendar time, unless the
// player asked for a seed.
void SetupWorld(World& world, uint32_t seed);

// The eight debris shards whose (i mod 3) / 5 would be 0 get this instead:
// the burst divides by five times the scale.
constexpr float kSmallestDebrisScale = 0.1f;
