// A tumbling fragment of a shot pterodactyl.
#pragma once

#include "render/game_object.h"

// Burst launches a fragment, which Update then moves and draws until y drops below -100.
struct RandomGenerator;

class Debris : public GameObject {
  public:
    Debris(platform::Device* device, float scale);
    void Burst(float x, float y, float z, RandomGenerator& random);
    void Update();
    void Draw();

    bool active = false;
    float vx = 0, vy = 0, vz = 0;
    // Burst divides speeds by this, so it must not be zero.
    float scale;
    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
    std::unique_ptr<platform::IndexBuffer> indexBuffer;
};
