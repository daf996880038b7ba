// The maze of low wall panels on the coarse lattice (every fourth fine
// point): the steps GenerateArena runs once the terrain heights are final.
#pragma once

#include <cstdint>

#include "arena/arena.h"
#include "core/random.h"

// Steps on the coarse lattice for direction codes 0 to 5, counter-clockwise
// from +x in sixty-degree turns.
struct WallStep {
    int32_t du, dv;
};
extern const WallStep wallSteps[6];

// The coarse point one wall away from (u, v) in direction `code`, as an
// index of the coarse lattice; (u, v) itself for -1 or a step off the lattice.
int32_t WallNeighbourIndex(int32_t u, int32_t v, int32_t code, int32_t side);

// First: the border loop, the empty centre around the guide, random walls
// elsewhere. Sizes wallDirections to the coarse lattice of `size`.
void ChooseWallDirections(Arena& arena, RandomGenerator& random, int32_t size);
// Second: re-rolls any wall that closes a loop of 3 to 20 steps back to it.
void RemoveSmallEnclosures(Arena& arena, RandomGenerator& random, int32_t size);
// Last: one upright quad per coarse point, from the final heights.
void BuildWallPanels(Arena& arena, int32_t size);
