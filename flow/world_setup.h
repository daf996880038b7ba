// World setup: the scene material, the arena and every game object, made once.
#pragma once

#include "flow/world.h"

// Called once after the devices exist and before the first frame. The
// arena's seed is the system's calendar time, as the game has always done.
void SetupWorld(World& world);

// The eight debris shards whose (i mod 3) / 5 would be 0 get this instead:
// the burst divides by five times the scale.
constexpr float kSmallestDebrisScale = 0.1f;
