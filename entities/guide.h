// The talking head at the centre: turns to the player, blinks, moves its lips.
#pragma once

#include "render/game_object.h"

struct RandomGenerator;

class Guide : public GameObject {
  public:
    Guide(platform::Device* device, float x, float y, float z, float heading);
    // One tick: mode 2 talking, 1 idle, 0 or below neither blinks nor turns.
    void Animate(float playerX, float playerZ, int mode, RandomGenerator& random);
    void Draw();

    std::unique_ptr<platform::Mesh> mesh;
    int32_t blinkTarget = 0;
    int32_t blinkSource = 0;
    int32_t mouthTarget = 0;
    int32_t mouthSource = 1;
    int32_t blinkStep = 0;
    int32_t mouthStep = 0;
};
