#pragma once

#include <cstdint>

// Creates the scene material, the arena and every game object, once, after
// the devices exist and before the first frame. Always 0.
int32_t SetupWorld();

// The eight debris shards whose (i mod 3) / 5 would be 0 get this instead:
// the burst divides by five times the scale.
constexpr float kSmallestDebrisScale = 0.1f;
