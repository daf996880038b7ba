// The guide's head: a face in profile looking along +x, with the eyelid and
// mouth key positions that the animation moves between.
#pragma once

#include <cstdint>

#include "core/vec3.h"

constexpr uint32_t GUIDE_VERTEX_COUNT = 48;
constexpr uint32_t GUIDE_FACE_COUNT = 82;
constexpr uint32_t GUIDE_SUBSET_COUNT = 3;

extern const Vec3 guideVertices[GUIDE_VERTEX_COUNT];
extern const uint16_t guideIndices[GUIDE_FACE_COUNT * 3];
// One past the last face of each subset: skin, eye sockets and mouth, pupils.
extern const uint32_t guideSubsetEnds[GUIDE_SUBSET_COUNT];

// The upper eyelids (left, right) and their open and closed positions.
constexpr int GUIDE_EYELID_KEYS = 2;
extern const uint16_t guideEyelidVertices[2];
extern const Vec3 guideEyelidKeys[GUIDE_EYELID_KEYS][2];

// Upper lip, lower lip and the two mouth corners, and their four shapes.
constexpr int GUIDE_MOUTH_KEYS = 4;
extern const uint16_t guideMouthVertices[4];
extern const Vec3 guideMouthKeys[GUIDE_MOUTH_KEYS][4];
