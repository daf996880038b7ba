// A pterodactyl flying to random points, flapping now and then.
#pragma once

#include "render/game_object.h"

struct RandomGenerator;

class Pterodactyl : public GameObject {
  public:
    Pterodactyl(platform::Device* device, float x, float y, float z, float heading);
    void Update(RandomGenerator& random);
    void Draw();

    float targetX = 0, targetZ = 0;
    bool alive = true;
    std::unique_ptr<platform::Mesh> mesh;
    int32_t nextKey = 0;
    int32_t currentKey = 0;
    int32_t flapStep = 0;
};
