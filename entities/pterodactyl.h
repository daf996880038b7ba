// A pterodactyl flying to random points, flapping now and then.
#pragma once

#include "render/game_object.h"

class Pterodactyl : public GameObject {
public:
    Pterodactyl(platform::Device* device, float x, float y, float z, float heading);
    void Update();
    void Draw();

    float targetX = 0, targetZ = 0;
    uint8_t alive = 1;
    std::unique_ptr<platform::Mesh> mesh;
    int32_t nextKey = 0;
    int32_t currentKey = 0;
    int32_t flapStep = 0;
};
