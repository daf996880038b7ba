// One of the fifteen pellets: dormant, returning, fired, on the ground or carried.
#pragma once

#include "render/game_object.h"

class Guide;
struct Player;

// Where a pellet is: dormant inside the guide before play, flying back out of
// it, fired, lying on the ground, or carried in the player's slot 1, 2 or 3.
enum class PelletState : int32_t {
    Dormant = -3,
    Returning = -2,
    Fired = -1,
    OnGround = 0,
    InSlot1 = 1,
    InSlot2 = 2,
    InSlot3 = 3,
};
inline bool IsCarried(PelletState s) {
    return static_cast<int32_t>(s) > 0;
}
// The slot (0 to 2) a carried pellet is in, and the state of one carried in `slot`.
inline int32_t SlotOf(PelletState s) {
    return static_cast<int32_t>(s) - 1;
}
inline PelletState CarriedIn(int32_t slot) {
    return static_cast<PelletState>(slot + 1);
}

class Pellet : public GameObject {
  public:
    Pellet(platform::Device* device, float x, float y, float z, float heading);
    void Update(const Player& player, const Guide& guide);
    void Draw();

    PelletState state = PelletState::Dormant;
    int32_t returnStart = 0;
    float vx = 0, vy = 0, vz = 0;
    float dropX = 0, dropY = 0, dropZ = 0;
    float homingX = 0, homingY = 0, homingZ = 0;
    float homingDistance = 0;
    std::unique_ptr<platform::VertexBuffer> vertexBuffer;
    std::unique_ptr<platform::IndexBuffer> indexBuffer;
};
