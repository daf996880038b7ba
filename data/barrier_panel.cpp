#include "data/barrier_panel.h"

// clang-format off
const Vec3 barrierPanelVertices[BARRIER_VERTEX_COUNT] = {
    {0, -1, -1}, {0, -1, 1}, {0, 1, -1}, {0, 1, 1},                // panel
    {0, -1, -1}, {0, -1, 1}, {0, 1, 1}, {0, 1, -1}, {0, -1, -1},  // outline
};
// clang-format on
