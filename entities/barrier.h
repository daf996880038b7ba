// A barrier circling the guide, or the piece a pterodactyl carries.
#pragma once

#include "render/game_object.h"

class Guide;
class Pterodactyl;

class Barrier : public GameObject {
  public:
    Barrier(platform::Device* device, float x, float y, float z, float heading);
    void Orbit(const Guide& guide);
    void Carry(const Pterodactyl& pterodactyl);
    void Draw();

    bool raised = true;
    bool carried = false;
    float riseOffset = 0;
    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
};
