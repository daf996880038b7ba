// The player: where the eye is, where it looks, which pellets it carries.
#pragma once

#include <cstdint>

struct Player {
    Player(float eyeX, float eyeY, float eyeZ, float eyePitch, float eyeYaw)
        : x(eyeX), y(eyeY), z(eyeZ), pitch(eyePitch), yaw(eyeYaw), pelletSlots{0, 0, 0} {}

    // First empty slot, or -1.
    int32_t FreeSlot() const {
        for (int32_t i = 0; i < 3; ++i)
            if (pelletSlots[i] == 0) return i;
        return -1;
    }
    // First slot holding a pellet, or -1.
    int32_t LoadedSlot() const {
        for (int32_t i = 0; i < 3; ++i)
            if (pelletSlots[i] > 0) return i;
        return -1;
    }

    float x, y, z;
    float pitch, yaw;
    int32_t pelletSlots[3];  // 0 = empty, else the pellet's number 1 to 15
};
