// The game's one random generator: a linear congruential generator seeded
// once, when the arena is generated. Whoever draws from it is handed it.
#pragma once

#include <cstdint>

struct RandomGenerator {
    uint32_t state = 1;
    void Seed(uint32_t seed) { state = seed; }
    // 0 to 32767.
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767u);
    }
};
