#include "data/pterodactyl_mesh.h"

// clang-format off
const Vec3 pterodactylVertices[PTERODACTYL_VERTEX_COUNT] = {
    {8, -1, 0},     // tip of the upper beak
    {3, 0, -1},     // head
    {3, 0, 1},      // head
    {4, 1, 0},      // head
    {7, -2, 0},     // tip of the lower beak
    {3, -1, 0},     // throat
    {1, 3, 0},      // tip of the crest
    {0, -2.5f, 0},  // belly
    {-3, -2, 0},    // rear belly
    {-5, -1, 0},    // tip of the tail
    {-3, -1, 1},    // rear body
    {-3, -1, -1},   // rear body
    {1, -1, 1},     // front body
    {1, -1, -1},    // front body
    {3, 0, 0},      // neck
    {2, 1, 6},      // wing, front root
    {-2, 0, 11},    // wing tip
    {-1, 0, 6},     // wing, rear root
    {2, 1, -6},     // other wing, front root
    {-2, 0, -11},   // other wing tip
    {-1, 0, -6},    // other wing, rear root
};

const uint16_t pterodactylIndices[PTERODACTYL_FACE_COUNT * 3] = {
    0, 3, 2,    0, 1, 3,    0, 2, 1,                  // upper beak
    4, 2, 5,    4, 5, 1,    4, 1, 2,                  // lower beak
    6, 2, 3,    6, 3, 1,    6, 1, 2,                  // crest
    12, 14, 13, 12, 7, 14,  13, 14, 7,  12, 10, 7,    // body and tail
    13, 7, 11,  7, 10, 8,   7, 8, 11,   8, 10, 9,
    8, 9, 11,   9, 10, 11,  10, 13, 11, 10, 12, 13,
    16, 15, 17, 17, 15, 10, 15, 12, 10,               // one wing
    18, 19, 20, 18, 20, 11, 11, 13, 18,               // the other wing
};

const Vec3 pterodactylWingPoses[PTERODACTYL_POSES][PTERODACTYL_WING_VERTICES] = {
    {{2, 1, 6},  {-2, 0, 11},  {-1, 0, 6},  {2, 1, -6},  {-2, 0, -11},  {-1, 0, -6}},   // rest
    {{2, 2, 5},  {-2, 4, 10},  {-1, 1, 5},  {2, 2, -5},  {-2, 4, -10},  {-1, 1, -5}},   // up
    {{2, 1, 6},  {-2, 0, 11},  {-1, 0, 6},  {2, 1, -6},  {-2, 0, -11},  {-1, 0, -6}},   // rest
    {{2, -1, 5}, {-2, -6, 9},  {-1, -2, 5}, {2, -1, -5}, {-2, -6, -9},  {-1, -2, -5}},  // down
    {{2, 0, 5},  {-2, -3, 10}, {-1, -1, 5}, {2, 0, -5},  {-2, -3, -10}, {-1, -1, -5}},  // half down
};
// clang-format on
