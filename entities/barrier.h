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

    uint8_t raised = 1;
    uint8_t carried = 0;
    float riseOffset = 0;
    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
};
