// One of the fifteen pellets: dormant, returning, fired, on the ground or carried.
#pragma once

#include "render/game_object.h"

class Guide;
struct Player;

class Pellet : public GameObject {
public:
    Pellet(platform::Device* device, float x, float y, float z, float heading);
    void Update(const Player& player, const Guide& guide);
    void Draw();

    int32_t state = -3;  // -3 dormant, -2 returning, -1 fired, 0 ground, 1..3 carried
    int32_t returnStart = 0;
    float vx = 0, vy = 0, vz = 0;
    float dropX = 0, dropY = 0, dropZ = 0;
    float homingX = 0, homingY = 0, homingZ = 0;
    float homingDistance = 0;
    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
    std::unique_ptr<platform::IndexBuffer> indexBuffer;
};
