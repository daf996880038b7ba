// A point or direction in the game's left-handed world: the vertex of every
// buffer the game fills, and what the matrix helpers take.
#pragma once

struct Vec3 {
    float x, y, z;
};
