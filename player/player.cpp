/*
 * Finds the lowest of three pellet slots that is empty (0) or loaded (positive), else -1.
 */
#include "player/player.h"

int32_t Player::FreeSlot() const {
    for (int32_t i = 0; i < 3; ++i)
        if (pelletSlots[i] == 0) return i;
    return -1;
}

int32_t Player::LoadedSlot() const {
    for (int32_t i = 0; i < 3; ++i)
        if (pelletSlots[i] > 0) return i;
    return -1;
}
