/*
 * Forwards draws and seeding to the generator held by TheWorld().
 */
#include "arena/random.h"

#include "flow/world.h"

int Rand() { return TheWorld().random.Next(); }
void Srand(uint32_t seed) { TheWorld().random.Seed(seed); }
