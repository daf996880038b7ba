#include "support/fresh_world.h"

FreshWorld::FreshWorld(uint32_t seed) {
    system.echoDebug = false;
    system.calendarTime = seed;
    ResetWorld(&system);
    World& w = TheWorld();
    w.random.Seed(seed);
    w.direct3D = system.CreateGraphics();
    w.device = w.direct3D->CreateDevice(platform::PresentParameters{});
    InitTetrahedron();
}

FreshWorld::~FreshWorld() { ResetWorld(nullptr); }
