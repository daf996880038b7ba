// The barrier panel in the plane x = 0: a square as a two-triangle strip
// (vertices 0 to 3), then its outline as a closed line strip (4 to 8).
#pragma once

#include <cstdint>

#include "core/vec3.h"

constexpr uint32_t BARRIER_VERTEX_COUNT = 9;
constexpr uint32_t BARRIER_OUTLINE_START = 4;

extern const Vec3 barrierPanelVertices[BARRIER_VERTEX_COUNT];
