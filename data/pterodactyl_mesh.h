// The pterodactyl: nose along +x, wings along z, y up; and the five wing
// poses that move its six wing vertices (15 to 20) during a flap.
#pragma once

#include <cstdint>

#include "core/vec3.h"

constexpr uint32_t PTERODACTYL_VERTEX_COUNT = 21;
constexpr uint32_t PTERODACTYL_FACE_COUNT = 27;
constexpr uint32_t PTERODACTYL_FIRST_WING_VERTEX = 15;
constexpr uint32_t PTERODACTYL_WING_VERTICES = 6;
constexpr int PTERODACTYL_POSES = 5;

extern const Vec3 pterodactylVertices[PTERODACTYL_VERTEX_COUNT];
extern const uint16_t pterodactylIndices[PTERODACTYL_FACE_COUNT * 3];
// Rest, up, rest, down, half down.
extern const Vec3 pterodactylWingPoses[PTERODACTYL_POSES][PTERODACTYL_WING_VERTICES];
